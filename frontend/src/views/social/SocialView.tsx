// Online friends: search, requests, friend profile.
import type { PanelModalProps } from "../panel/modal";

export function SocialView(_props: PanelModalProps) {
  return null;
}
