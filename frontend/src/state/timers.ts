// The shell's repeating loops. Each declares the scalars it reads; the
// scheduler sets a loop up afresh only when one of them changes.
//
// Loops of flows that live elsewhere join this table from their own modules
// (click-through poll, bubble placement, nap, challenge, spontaneous motion,
// long-online reminder, idle chatter, cloud, leaderboard, experience refresh,
// update check); each brings its own spec.
import type { Clock } from "../core/clock";
import type { Faces } from "./faces";
import type { LoopSpec } from "./loops";
import { activityOf, type ShellState } from "./shellState";
import type { Store } from "./store";

const ACTIVITY_CLOCK_MS = 250;
const FEEDING_BADGE_MS = 320;
const WINDOW_SAVE_MS = 8_000;
const PROACTIVE_MS = 45_000;
const PROACTIVE_ACTIVITY_MS = 2_200;

/** What the loops start: play's proactive poll and the window's state save. */
export interface LoopActions {
  pollProactive(): Promise<void>;
  captureWindowState(): Promise<void>;
}

export interface LoopDeps {
  store: Store<ShellState>;
  clock: Clock;
  actions: LoopActions;
  faces: Faces;
  desktop: boolean;
}

const feedingBadgeShown = (s: ShellState) => activityOf(s.profile) === "feeding" || s.statusChip === "feeding";

export function proactiveLoop(actions: Pick<LoopActions, "pollProactive">): LoopSpec<ShellState> {
  return {
    name: "proactive",
    // Scalars only: a new profile object with the same activity must not restart the poll.
    inputs: (s) => [
      s.booting,
      s.miniGameOpen,
      s.onboarding,
      s.chatPending,
      s.online,
      s.panelOpen,
      activityOf(s.profile),
      s.profile?.level ?? null,
      s.config.language,
      s.config.sound_effects_enabled,
      s.config.muted,
      s.config.kesto_name,
      s.config.user_name,
      s.config.user_about,
      s.config.voice_profile,
      s.config.personality_style,
      s.config.communication_style,
      s.config.output_volume,
      s.config.speech_rate,
      s.config.mic_input_device_id,
      s.config.speaker_output_device_id,
      s.config.auto_start,
      // The cloud's speech flag: whether the next event is spoken.
      s.featureFlags ? s.featureFlags.tts_enabled !== false : null,
    ],
    period: (s) => {
      const active = activityOf(s.profile) !== "idle";
      if (s.booting || s.miniGameOpen || s.onboarding || s.chatPending) return null;
      if (!s.online && !active) return null;
      return active ? PROACTIVE_ACTIVITY_MS : PROACTIVE_MS;
    },
    runAtSetup: (s) => activityOf(s.profile) !== "idle",
    // Ticks do not wait for each other.
    mode: "interval",
    run: () => actions.pollProactive(),
  };
}

export function windowSaveLoop(actions: Pick<LoopActions, "captureWindowState">): LoopSpec<ShellState> {
  return {
    name: "window-save",
    inputs: (s) => [s.settings !== null, s.settings?.always_on_top, s.settings?.scale, s.settings?.opacity],
    period: (s) => (s.settings ? WINDOW_SAVE_MS : null),
    run: () => actions.captureWindowState(),
  };
}

function activityClockLoop(store: Store<ShellState>, clock: Clock): LoopSpec<ShellState> {
  return {
    name: "activity-clock",
    inputs: (s) => [activityOf(s.profile), s.profile?.activity_until ?? null],
    period: (s) => (activityOf(s.profile) !== "idle" ? ACTIVITY_CLOCK_MS : null),
    run: () => store.set({ clock: clock.now() }),
  };
}

function feedingBadgeLoop(store: Store<ShellState>): LoopSpec<ShellState> {
  return {
    name: "feeding-badge",
    inputs: (s) => [feedingBadgeShown(s)],
    period: (s) => (feedingBadgeShown(s) ? FEEDING_BADGE_MS : null),
    run: (s) => store.set({ feedingBadgeStep: (s.feedingBadgeStep + 1) % 4 }),
  };
}

export function shellLoops(deps: LoopDeps): LoopSpec<ShellState>[] {
  // The badge step returns to 0 whenever the badge hides.
  deps.store.subscribe((s, prev) => {
    if (feedingBadgeShown(prev) && !feedingBadgeShown(s) && s.feedingBadgeStep !== 0) deps.store.set({ feedingBadgeStep: 0 });
  });
  return [
    activityClockLoop(deps.store, deps.clock),
    feedingBadgeLoop(deps.store),
    deps.faces.blinkLoop(),
    windowSaveLoop(deps.actions),
    proactiveLoop(deps.actions),
  ];
}
