// The mini-game centre modal of the panel.
import type { PanelModalProps } from "../panel/modal";

export function MiniGameView(_props: PanelModalProps) {
  return null;
}
