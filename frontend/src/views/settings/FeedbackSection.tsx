// The feedback form of the settings view.
import type { SettingsSectionProps } from "../panel/modal";

export function FeedbackSection(_props: SettingsSectionProps) {
  return null;
}
