// Where the companion figure goes. The figure itself (SVG body, face,
// evolution look) is drawn by the presentation layer; until it lands this
// slot shows a placeholder with the same inputs, so the shell and its tests
// do not depend on the drawing.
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
}

export function CompanionFigureSlot(props: CompanionFigureProps) {
  return (
    <div
      class="tavizo-figure-placeholder"
      data-testid="companion-figure"
      data-emotion={props.emotion}
      data-activity={props.activity}
      style={{ width: `${props.size}px`, height: `${props.size}px` }}
    >
      <img src="/tavizo-logo.png" alt="" draggable={false} />
      <span class="tavizo-figure-face">{props.emotion}</span>
    </div>
  );
}
