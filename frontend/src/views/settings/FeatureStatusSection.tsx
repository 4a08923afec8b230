// Global feature status and patch notes in the settings view.
import type { SettingsSectionProps } from "../panel/modal";

export function FeatureStatusSection(_props: SettingsSectionProps) {
  return null;
}
