// The cloud account block of the settings view.
import type { SettingsSectionProps } from "../panel/modal";

export function AccountSection(_props: SettingsSectionProps) {
  return null;
}
