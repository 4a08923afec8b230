// Activity progress: how far a feeding, rest or forced sleep has come.
import { parseInstant } from "../core/clock";
import type { VoxaProfile } from "../records";
import { activityOf } from "./shellState";

export function activityDuration(activity: string): number {
  switch (activity) {
    case "feeding":
      return 60_000;
    case "resting":
      return 140_000;
    case "forced_sleep":
      return 200_000;
    default:
      return 0;
  }
}

/** The percent (0..100) while the progress is visible, else null. */
export function activityProgress(profile: VoxaProfile | null, clock: number): number | null {
  const activity = activityOf(profile);
  const duration = activityDuration(activity);
  if (activity === "idle" || duration <= 0) return null;
  const until = parseInstant(profile?.activity_until);
  if (until === null) return null;
  const percent = ((clock - (until - duration)) / duration) * 100;
  return Math.min(100, Math.max(0, percent));
}
