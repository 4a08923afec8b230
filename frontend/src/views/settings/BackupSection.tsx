// Backup save/load and account reset in the settings view.
import type { SettingsSectionProps } from "../panel/modal";

export function BackupSection(_props: SettingsSectionProps) {
  return null;
}
