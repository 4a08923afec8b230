// What the backup, reset and update flows need of the page, injected so that
// tests run them against a fake host, a fake clock and memory storage.
import type { Clock } from "../core/clock";
import type { Bridge } from "../host/bridge";
import type { Bubble } from "../state/bubble";
import type { Faces } from "../state/faces";
import type { ShellSounds } from "../state/sounds";
import type { ShellState } from "../state/shellState";
import type { StatusChip } from "../state/statusChip";
import type { Store } from "../state/store";

/** What an export, import or reset reports: the view shows `message`. */
export interface FlowResult {
  ok: boolean;
  message: string;
}

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

/** The usage events of the flows (the shell sends them to the cloud's analytics). */
export type TrackEvent = (name: string, props: Record<string, unknown>) => void;

/** The signed-in cloud account, when the build names a cloud service. */
export interface CloudAccountSeam {
  /** True when the cloud service is configured and the user is signed in. */
  signedIn(): boolean;
  /** Deletes the cloud account's data. */
  reset(): Promise<{ ok: boolean; code?: string | null }>;
  /** After a local reset: flags, leaderboard and patch notes emptied, account state refreshed. */
  afterLocalReset(): void;
}

export interface FlowDeps {
  store: Store<ShellState>;
  bridge: Bridge;
  clock: Clock;
  /** Fixed at mount: whether the page runs inside the desktop shell. */
  desktop: boolean;
  log: Pick<Console, "error">;
  faces: Pick<Faces, "set">;
  bubble: Pick<Bubble, "show" | "hide">;
  chip?: Pick<StatusChip, "clear">;
  sounds?: ShellSounds | null;
  storage?: KeyValueStorage | null;
  track?: TrackEvent;
  /** A blocking yes/no question; window.confirm by default. */
  confirm?: (message: string) => boolean;
  /** Outside the shell: hands the text to the browser as a file download. */
  download?: (fileName: string, text: string) => void;
  cloud?: CloudAccountSeam | null;
}
