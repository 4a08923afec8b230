// The settings modal of the panel.
import type { PanelModalProps } from "../panel/modal";

export function SettingsView(_props: PanelModalProps) {
  return null;
}
