// Everything the root view holds, with its initial values. Controllers change
// it through the store; views only read it.
import type { AvatarEmotion } from "./emotion";
import type { CloudAccountStatus } from "../cloud/account";
import type { FeatureFlags, PatchNote } from "../cloud/experience";
import type { LeaderboardEntry } from "../cloud/leaderboard";
import { DEFAULT_CONFIG, type AppConfig, type ChatAttachmentInput, type ChatMessage, type VoxaProfile, type WindowSettings } from "../records";

export type PanelSide = "left" | "right";
export type BubblePlacement = "above" | "below" | "left" | "right";

/** Where the bubble box sits in the page, and how wide it may grow. */
export interface BubblePosition {
  left: number;
  top: number;
  width: number;
  maxWidth: number;
}

export type SparkKind = "ring" | "star" | "pulse" | "comet";
/** One spark drawn around the character for a moment. */
export interface Spark {
  id: number;
  x: number;
  y: number;
  size: number;
  hue: number;
  kind: SparkKind;
}

/** A message as the page lists it: the record plus a render key of its own. */
export interface ListedMessage extends ChatMessage {
  /** Unique within the page's life; message ids may repeat across sources. */
  key: string;
  /** Set on messages the page made itself: their ids are not the store's (see localMessage). */
  local?: "line" | "copy";
}

export interface ShellState {
  settings: WindowSettings | null;
  config: AppConfig;
  profile: VoxaProfile | null;
  messages: ListedMessage[];
  onboarding: boolean;
  booting: boolean;
  panelOpen: boolean;
  panelSide: PanelSide;
  panelSize: { width: number; height: number };
  /** Where the character's centre is drawn beside the open panel (logical y in the window), as the window was placed; null: the layout's own place. */
  characterTop: number | null;
  miniGameOpen: boolean;
  chatPending: boolean;
  petActionPending: boolean;
  listening: boolean;
  alwaysOnMic: boolean;
  savingPreferences: boolean;
  online: boolean;
  emotion: AvatarEmotion;
  /** The face the blink loop flashed, while it shows (the companion's own, not a reaction). */
  flashFace: AvatarEmotion | null;
  bubbleText: string | null;
  bubblePlacement: BubblePlacement;
  statusChip: string | null;
  idleMotion: string | null;
  performance: string | null;
  /** The activity progress's view of now; refreshed every 250 ms during an activity. */
  clock: number;
  feedingBadgeStep: number;
  composerText: string;
  /** Why the composer kept its text instead of sending it (a message too long), until the text changes. */
  composerNotice: string | null;
  /** Staged chat attachments (at most four) and whether a batch is being read. */
  attachments: ChatAttachmentInput[];
  attachmentsBusy: boolean;
  appVersion: string;
  /** A short notice the page shows after a failed save (and similar). */
  notice: string | null;
  /** True while voice audio plays (the speaking guard reads it). */
  voicePlaying: boolean;
  pointerPressed: boolean;
  /** The audio devices the settings view offers, with the counts the platform reported. */
  audioInputDevices: Array<{ id: string; label: string }>;
  audioOutputDevices: Array<{ id: string; label: string }>;
  audioInputDetectedCount: number;
  audioOutputDetectedCount: number;
  /** The onboarding screen's voice preview runs. */
  previewingVoice: boolean;
  /** Whether the bubble had room neither above nor below the character (smaller type). */
  bubbleSqueezed: boolean;
  /** Where the bubble is drawn; none until its first placement. */
  bubblePosition: BubblePosition | null;
  /** Cursor sparks, at most 12. */
  sparks: Spark[];
  /** Whether the build names a cloud service (fixed at mount). */
  cloudConfigured: boolean;
  cloudAuth: CloudAccountStatus;
  authBusy: boolean;
  featureFlags: FeatureFlags | null;
  patchNotes: PatchNote[];
  leaderboard: LeaderboardEntry[];
  feedbackSubmitting: boolean;
  /** Export and import share it. */
  backupBusy: boolean;
  resetBusy: boolean;
  /** The found version, or the current one when there is none; null until a check. */
  appLatestVersion: string | null;
  appUpdateChecking: boolean;
  appUpdateNotice: string | null;
}

export function initialShellState(now: number, online: boolean, panelSize = { width: 460, height: 520 }): ShellState {
  return {
    settings: null,
    config: { ...DEFAULT_CONFIG },
    profile: null,
    messages: [],
    onboarding: false,
    booting: true,
    panelOpen: false,
    panelSide: "right",
    panelSize,
    characterTop: null,
    miniGameOpen: false,
    chatPending: false,
    petActionPending: false,
    listening: false,
    alwaysOnMic: false,
    savingPreferences: false,
    online,
    emotion: "idle",
    flashFace: null,
    bubbleText: null,
    bubblePlacement: "above",
    statusChip: null,
    idleMotion: null,
    performance: null,
    clock: now,
    feedingBadgeStep: 0,
    composerText: "",
    composerNotice: null,
    attachments: [],
    attachmentsBusy: false,
    appVersion: "unknown",
    notice: null,
    voicePlaying: false,
    pointerPressed: false,
    audioInputDevices: [],
    audioOutputDevices: [],
    audioInputDetectedCount: 0,
    audioOutputDetectedCount: 0,
    previewingVoice: false,
    bubbleSqueezed: false,
    bubblePosition: null,
    sparks: [],
    cloudConfigured: false,
    cloudAuth: { authenticated: false, mode: null, username: null, user_id: null },
    authBusy: false,
    featureFlags: null,
    patchNotes: [],
    leaderboard: [],
    feedbackSubmitting: false,
    backupBusy: false,
    resetBusy: false,
    appLatestVersion: null,
    appUpdateChecking: false,
    appUpdateNotice: null,
  };
}

/** The activity of a profile; missing counts as idle. */
export function activityOf(profile: VoxaProfile | null): string {
  const a = profile?.activity_state;
  return typeof a === "string" && a !== "" ? a : "idle";
}
