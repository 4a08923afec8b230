// The public leaderboard: no session, sorted by the service's rank.
import { isRecord, numeric, trimmedOrNull, type CloudClient } from "./client";

export interface LeaderboardEntry {
  rank: number;
  user_id: number;
  public_user_id: string | null;
  username: string | null;
  user_name: string;
  companion_name: string;
  companion_created_at: string | null;
  avatar_theme: string;
  avatar_seed: string | null;
  level: number;
  level_xp: number;
  tier: number;
  bond_points: number;
  active_days: number;
  last_seen_at: string | null;
}

const atLeast = (v: unknown, min: number, fallback: number) => Math.max(min, numeric(v) ?? fallback);

export function normalizeLeaderboardEntry(raw: unknown): LeaderboardEntry | null {
  if (!isRecord(raw)) return null;
  const level = atLeast(raw.level, 1, 1);
  return {
    rank: atLeast(raw.rank, 1, 1),
    user_id: atLeast(raw.user_id, 1, 1),
    public_user_id: trimmedOrNull(raw.public_user_id),
    username: trimmedOrNull(raw.username),
    user_name: trimmedOrNull(raw.user_name) ?? "User",
    companion_name: trimmedOrNull(raw.companion_name) ?? "Tavizo",
    companion_created_at: trimmedOrNull(raw.companion_created_at),
    avatar_theme: trimmedOrNull(raw.avatar_theme) ?? "neon",
    avatar_seed: trimmedOrNull(raw.avatar_seed),
    level,
    level_xp: atLeast(raw.level_xp, 0, 0),
    tier: atLeast(raw.tier, 0, Math.floor(level / 5)),
    bond_points: Math.min(100, Math.max(0, numeric(raw.bond_points) ?? 0)),
    active_days: atLeast(raw.active_days, 1, 1),
    last_seen_at: raw.last_seen_at === undefined || raw.last_seen_at === null ? null : (raw.last_seen_at as string),
  };
}

export function createLeaderboard({ client, log }: { client: CloudClient; log: Pick<Console, "warn"> }) {
  async function fetchLeaderboard(limit = 20): Promise<LeaderboardEntry[]> {
    if (!client.on) return [];
    const n = Math.min(100, Math.max(3, Math.round(Number.isFinite(limit) ? limit : 20)));
    try {
      const envelope = await client.cloudRequest(`/v1/leaderboard?limit=${n}`);
      if (envelope.ok !== true || !Array.isArray(envelope.data)) return [];
      return envelope.data
        .map(normalizeLeaderboardEntry)
        .filter((e): e is LeaderboardEntry => e !== null)
        .sort((a, b) => a.rank - b.rank);
    } catch {
      log.warn("Cloud leaderboard fetch skipped");
      return [];
    }
  }
  return { fetchLeaderboard };
}

/** Entries whose names or numbers (as decimal text) contain the search text. */
export function searchLeaderboard(entries: readonly LeaderboardEntry[], search: string): LeaderboardEntry[] {
  const q = search.trim().toLowerCase();
  if (q === "") return [...entries];
  return entries.filter((e) => {
    const texts = [e.user_name, e.companion_name, e.username ?? "", e.public_user_id ?? ""].map((t) => t.toLowerCase());
    const numbers = [
      Math.max(1, Math.round(e.rank)),
      Math.max(1, Math.round(e.level)),
      Math.min(100, Math.max(0, Math.round(e.bond_points))),
      Math.max(0, Math.round(Number.isFinite(e.tier) ? e.tier : Math.floor(e.level / 5))),
    ].map(String);
    return [...texts, ...numbers].some((t) => t.includes(q));
  });
}
