// The leaderboard modal of the panel.
import type { PanelModalProps } from "../panel/modal";

export function LeaderboardView(_props: PanelModalProps) {
  return null;
}
