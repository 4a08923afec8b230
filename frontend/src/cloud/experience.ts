// Feature flags and patch notes, feedback, and usage events: no account
// needed, the stored session's headers go along when there is one.
import type { Random } from "../core/random";
import { LIMITED_TEXT, text } from "../lines/shellTexts";
import { storedRandom } from "./account";
import { isRecord, type CloudClient } from "./client";

export interface FeatureFlags {
  openai_enabled?: boolean;
  tts_enabled?: boolean;
  status_message_id?: string | null;
  status_message_en?: string | null;
  [key: string]: unknown;
}

export interface PatchNote {
  id?: unknown;
  version?: string;
  published_at?: string;
  title_id?: string;
  title_en?: string;
  body_id?: string;
  body_en?: string;
  highlights_id?: string[];
  highlights_en?: string[];
}

interface ExperienceData {
  feature_flags: FeatureFlags;
  patch_notes: PatchNote[];
}

const ANALYTICS_CLIENT_KEY = "tavizo-analytics-client-id";
const ANALYTICS_SESSION_KEY = "tavizo-analytics-session-id";
/** The client kind sent with feedback. */
export const FEEDBACK_CLIENT_LABEL = "tavizo-desktop-linux";

/** A missing flag record, or a missing flag, counts as on. */
export const modelAllowed = (flags: FeatureFlags | null | undefined) => flags?.openai_enabled !== false;
export const voiceAllowed = (flags: FeatureFlags | null | undefined) => flags?.tts_enabled !== false;

/** The flags' status message in a language, or null when it is blank. */
export function flagStatusMessage(flags: FeatureFlags | null | undefined, language: string): string | null {
  const raw = language === "en" ? flags?.status_message_en : flags?.status_message_id;
  const own = typeof raw === "string" ? raw.trim() : "";
  return own === "" ? null : own;
}

/** The text shown while a flag keeps something off: the flags' message, else the companion's own sentence. */
export function limitedText(flags: FeatureFlags | null | undefined, language: string, companion: string): string {
  return flagStatusMessage(flags, language) ?? text(LIMITED_TEXT, language, { companion });
}

interface ExperienceDeps {
  client: CloudClient;
  random: Random;
  log: Pick<Console, "warn">;
}

export function createExperience({ client, random, log }: ExperienceDeps) {
  async function fetchExperience(language: string, patchLimit = 8): Promise<ExperienceData | null> {
    if (!client.on) return null;
    const limit = Math.min(30, Math.max(1, Math.round(Number.isFinite(patchLimit) ? patchLimit : 8)));
    try {
      const envelope = await client.experienceRequest(`/v1/experience?language=${language}&patch_limit=${limit}`);
      const data = isRecord(envelope.data) ? envelope.data : null;
      if (envelope.ok !== true || !data || !isRecord(data.feature_flags)) {
        log.warn("Failed to fetch cloud experience");
        return null;
      }
      return { feature_flags: data.feature_flags as FeatureFlags, patch_notes: Array.isArray(data.patch_notes) ? (data.patch_notes as PatchNote[]) : [] };
    } catch {
      log.warn("Failed to fetch cloud experience");
      return null;
    }
  }

  async function submitFeedback(input: {
    user_name: string | null;
    companion_name: string;
    language: string;
    category: string;
    message: string;
    app_version?: string | null;
    metadata?: Record<string, unknown>;
  }): Promise<boolean> {
    if (!client.on) return false;
    const message = typeof input.message === "string" ? input.message.trim() : "";
    if (message.length < 5) return false;
    try {
      await client.experienceRequest("/v1/feedback", {
        method: "POST",
        body: {
          user_name: input.user_name,
          companion_name: input.companion_name,
          language: input.language,
          category: input.category,
          message,
          app_version: input.app_version ?? null,
          metadata: input.metadata ?? {},
        },
      });
      return true;
    } catch {
      log.warn("Failed to submit feedback");
      return false;
    }
  }

  async function sendAnalyticsEvent(input: {
    user_name: string | null;
    companion_name: string;
    language: string;
    event_name: string;
    event_data?: Record<string, unknown>;
  }): Promise<void> {
    if (!client.on) return;
    try {
      const session_id = storedRandom(client.storage, ANALYTICS_SESSION_KEY, 14, random);
      const client_id = storedRandom(client.storage, ANALYTICS_CLIENT_KEY, 20, random);
      await client.experienceRequest("/v1/analytics/events", {
        method: "POST",
        body: { ...input, event_data: input.event_data ?? {}, session_id, client_id },
      });
    } catch {
      log.warn("Failed to send analytics event");
    }
  }

  return { fetchExperience, submitFeedback, sendAnalyticsEvent };
}
