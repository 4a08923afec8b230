// The app update block of the settings view.
import type { SettingsSectionProps } from "../panel/modal";

export function UpdateSection(_props: SettingsSectionProps) {
  return null;
}
