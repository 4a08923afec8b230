// Lays cloud progress over the local profile, keeping every value in range.
import { parseInstant } from "../core/clock";
import { nearest } from "../core/num";
import type { VoxaProfile } from "../records";

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

export function progressMerge(local: VoxaProfile, cloud: Partial<Record<keyof VoxaProfile, unknown>>): VoxaProfile {
  const merged = { ...local, ...cloud } as VoxaProfile;
  const pick = (key: keyof VoxaProfile, missing: number): number => {
    const c = cloud[key];
    if (finite(c)) return nearest(c);
    const l = local[key];
    return finite(l) ? nearest(l) : missing;
  };
  merged.level = Math.max(1, pick("level", 1));
  merged.level_xp = Math.max(0, pick("level_xp", 0));
  merged.conversation_count = Math.max(0, pick("conversation_count", 0));
  merged.active_days = Math.max(1, pick("active_days", 1));
  for (const key of ["bond_level", "hunger", "energy"] as const) merged[key] = Math.min(100, Math.max(0, pick(key, 0)));
  merged.mood = typeof cloud.mood === "string" && cloud.mood !== "" ? cloud.mood : local.mood;
  merged.last_seen_at = parseInstant(cloud.last_seen_at) !== null ? (cloud.last_seen_at as string) : local.last_seen_at;
  return merged;
}
