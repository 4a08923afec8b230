// What every view that covers the panel card gets from the panel.
import type { Bridge } from "../../host/bridge";
import type { FriendLike } from "../../state/chatFriends";
import type { App } from "../../app/app";

/** The areas the panel's views use. */
export type PanelApp = Pick<App, "store" | "clock" | "savePreferences" | "cloud" | "flows" | "play" | "voice" | "window">;

export interface PanelModalProps {
  app: PanelApp;
  bridge: Bridge;
  onClose(): void;
  /** The panel notice; a duration of 0 keeps the text until the next notice. */
  showNotice(text: string, durationMs?: number): void;
  /** The panel notice as it stands (the settings view shows it at its foot). */
  notice?: string | null;
  /** Opens a friend's chat tab (and closes the social view). */
  openFriendChat?(friend: FriendLike): void;
  /** Closes a friend's tab (a removed friend). */
  closeFriendTab?(userId: number): void;
  /** The friend whose profile the social view shows on top (a friend tab's avatar was pressed). */
  friendProfile?: FriendLike | null;
}

/** A block inside the settings view that another feature owns. */
export interface SettingsSectionProps {
  app: Pick<App, "store" | "cloud" | "flows">;
  bridge: Bridge;
  showNotice(text: string, durationMs?: number): void;
}
