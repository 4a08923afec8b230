// A friend's or ranked player's companion at a glance, over the social and
// leaderboard views. Every value from the service is drawn as text.
import { useRef } from "preact/hooks";
import { localDateTime } from "../../cloud/social";
import { text } from "../../lines/shellTexts";
import { computeEvolution } from "../../presentation/evolution";
import { FriendAvatar, type AvatarEntry } from "./FriendAvatar";
import * as T from "./socialTexts";
import { useModalFocus } from "../panel/modalFocus";

export interface ProfileEntry extends AvatarEntry {
  username: string | null;
  public_user_id: string | null;
  active_days: number;
  is_online: boolean;
  last_seen_at: string | null;
}

export interface ProfileData {
  entry: ProfileEntry;
  seed: string | null;
  level: number;
  levelXp: number;
  bond: number;
  activeDays: number;
  tier: number;
  stageName: string;
  requirement: number;
  ageDays: number;
}

export function profileData(entry: ProfileEntry, seed: string | null, language: string, now: number): ProfileData {
  const level = Math.max(1, Math.round(entry.level));
  const levelXp = Math.max(0, entry.level_xp);
  const bond = Math.min(100, Math.max(0, entry.bond_points));
  const activeDays = Math.max(1, entry.active_days);
  const look = computeEvolution({
    level,
    createdAt: seed ?? entry.companion_created_at ?? String(entry.user_id),
    userName: entry.user_name,
    companionName: entry.companion_name,
  });
  const born = entry.companion_created_at ? Date.parse(entry.companion_created_at) : NaN;
  const ageDays = Number.isFinite(born) ? (born > now ? 1 : Math.floor((now - born) / 86_400_000) + 1) : Math.max(1, Math.round(activeDays));
  return {
    entry,
    seed,
    level,
    levelXp,
    bond,
    activeDays,
    tier: look.tier,
    stageName: language === "en" ? look.visual.stageNameEn : look.visual.stageNameId,
    requirement: 120 + (level - 1) * 28,
    ageDays,
  };
}

export function FriendProfileModal(props: { data: ProfileData; language: string; isFriend: boolean; onOpenChat?: () => void; onClose(): void }) {
  const { data, language } = props;
  const t = (pair: T.TextPair, values?: Record<string, string | number>) => text(pair, language, values);
  const e = data.entry;
  const root = useRef<HTMLDivElement>(null);
  useModalFocus(root, props.onClose);
  const percent = Math.min(100, Math.round((data.levelXp / data.requirement) * 100));
  return (
    <div ref={root} aria-modal="true" class="tavizo-cloud-backdrop tavizo-cloud-backdrop-top" data-testid="friend-profile" onClick={(ev) => ev.target === ev.currentTarget && props.onClose()}>
      <section class="tavizo-cloud-card tavizo-profile-card">
        <header class="tavizo-cloud-head">
          <div>
            <h3>{t(T.FRIEND_PROFILE)}</h3>
            <p>{`${e.user_name} • ${e.companion_name}`}</p>
          </div>
          <div class="tavizo-cloud-actions">
            {props.isFriend && props.onOpenChat && (
              <button type="button" onClick={props.onOpenChat}>
                {t(T.OPEN_CHAT)}
              </button>
            )}
            <button type="button" onClick={props.onClose}>
              {t(T.CLOSE)}
            </button>
          </div>
        </header>
        <div class="tavizo-profile-main">
          <FriendAvatar entry={e} seed={data.seed} size={58} />
          <div>
            <strong>{e.user_name}</strong>
            <div>{`${e.companion_name} • Tier ${data.tier}`}</div>
            <div>{data.stageName}</div>
          </div>
          <span class={`tavizo-badge ${e.is_online ? "tavizo-badge-on" : ""}`}>{e.is_online ? "Online" : "Offline"}</span>
        </div>
        <div class="tavizo-profile-boxes">
          <div>
            <small>{t(T.AGE)}</small>
            <b>{t(T.AGE_DAYS, { days: data.ageDays })}</b>
          </div>
          <div>
            <small>{t(T.BOND)}</small>
            <b>{`${data.bond}/100`}</b>
          </div>
          <div>
            <small>Level</small>
            <b>{data.level}</b>
          </div>
          <div>
            <small>{t(T.ACTIVE_DAYS)}</small>
            <b>{data.activeDays}</b>
          </div>
        </div>
        <div class="tavizo-profile-xp">
          <span>{t(T.XP_PROGRESS)}</span>
          <span>{`${data.levelXp}/${data.requirement}`}</span>
          <div class="tavizo-progress-track">
            <div class="tavizo-progress-fill" style={{ width: `${percent}%` }} />
          </div>
        </div>
        <dl class="tavizo-profile-facts">
          <dt>Username</dt>
          <dd>{e.username ?? "-"}</dd>
          <dt>ID: </dt>
          <dd>{e.public_user_id ?? "-"}</dd>
          <dt>{t(T.LAST_ACTIVE)}</dt>
          <dd>{localDateTime(e.last_seen_at, language)}</dd>
          <dt>{t(T.COMPANION_BORN, { companion: e.companion_name })}</dt>
          <dd>{localDateTime(e.companion_created_at, language)}</dd>
        </dl>
      </section>
    </div>
  );
}
