// Where the companion figure goes. The figure itself (SVG body, face,
// evolution look) is drawn by the presentation layer; the slot computes the
// evolution look from the profile and keeps the shell's test handles.
import { useMemo } from "preact/hooks";
import { CompanionAvatar } from "../../presentation/CompanionAvatar";
import { computeEvolution } from "../../presentation/evolution";
import type { AvatarEmotion } from "../../state/emotion";

export interface CompanionFigureProps {
  /** The displayed face. */
  emotion: AvatarEmotion;
  /** Side of the square character, in logical px. */
  size: number;
  /** The profile's activity (`idle`, `feeding`, `resting`, `forced_sleep`). */
  activity: string;
  /** Level (at least 1) and birth of the profile, for the evolution look. */
  level: number;
  createdAt: string | null;
  userName: string | null;
  companionName: string;
  /** Whether the face is the one the companion rests with (see the figure). */
  restingFace: boolean;
}

export function CompanionFigureSlot(props: CompanionFigureProps) {
  const look = useMemo(
    () =>
      computeEvolution({
        level: props.level,
        createdAt: props.createdAt ?? "",
        userName: props.userName ?? "",
        companionName: props.companionName,
      }),
    [props.level, props.createdAt, props.userName, props.companionName],
  );
  return (
    <div
      class="tavizo-figure-slot"
      data-testid="companion-figure"
      data-emotion={props.emotion}
      data-activity={props.activity}
      data-tier={look.tier}
      style={{ width: `${props.size}px`, height: `${props.size}px` }}
    >
      <CompanionAvatar emotion={props.emotion} size={props.size} activityState={props.activity} evolution={look.visual} restingFace={props.restingFace} />
    </div>
  );
}
