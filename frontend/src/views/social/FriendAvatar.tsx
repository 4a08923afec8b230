// A friend's or ranked player's companion in a round frame: the evolution
// look from their level, seed time and names, the face from their bond.
import { useMemo } from "preact/hooks";
import { friendAvatarMood } from "../../cloud/social";
import { CompanionAvatar } from "../../presentation/CompanionAvatar";
import { computeEvolution } from "../../presentation/evolution";
import type { AvatarEmotion } from "../../state/emotion";

export interface AvatarEntry {
  user_id: number;
  user_name: string;
  companion_name: string;
  companion_created_at: string | null;
  level: number;
  level_xp: number;
  bond_points: number;
}

export function FriendAvatar(props: { entry: AvatarEntry; seed: string | null; size?: number; rank?: number; title?: string; onOpen?: () => void }) {
  const { entry } = props;
  const size = Math.max(24, props.size ?? 32);
  const look = useMemo(
    () =>
      computeEvolution({
        level: Math.max(1, Math.round(entry.level)),
        createdAt: entry.companion_created_at ?? props.seed ?? String(entry.user_id),
        userName: entry.user_name,
        companionName: entry.companion_name,
      }),
    [entry.level, entry.companion_created_at, props.seed, entry.user_id, entry.user_name, entry.companion_name],
  );
  const face = friendAvatarMood(entry, props.rank ?? 1) as AvatarEmotion;
  const figure = (
    <span class="tavizo-friend-avatar" style={{ width: `${size}px`, height: `${size}px` }}>
      <CompanionAvatar emotion={face} size={size} evolution={look.visual} />
    </span>
  );
  if (!props.onOpen) return figure;
  return (
    <button type="button" class="tavizo-friend-avatar-button" title={props.title} aria-label={props.title} onClick={props.onOpen}>
      {figure}
    </button>
  );
}
