// What happens when the onboarding form is submitted: the optional cloud
// account first, then complete_onboarding, and the companion's birth shown
// with its first words. Nothing is applied locally until the back end has
// stored the new configuration.
import type { OnboardingCloud } from "../cloud/onboarding";
import type { Bridge } from "../host/bridge";
import { companionName, fill, lineLanguage } from "../lines/language";
import { listed } from "../state/messages";
import { normalizeAvatarEmotion } from "../state/emotion";
import { playSound, type ShellSounds } from "../state/sounds";
import type { Bubble } from "../state/bubble";
import type { Faces } from "../state/faces";
import type { ShellState } from "../state/shellState";
import type { Store } from "../state/store";
import type { Voice } from "../voice";
import type { OnboardingSubmission } from "./onboardingForm";
import { CHECK_TEXTS, FLOW_TEXTS } from "./onboardingTexts";

const BORN_BUBBLE_MS = 5500;

/** The parts of the page the birth shows on. */
interface OnboardingPage {
  store: Store<ShellState>;
  faces: Faces;
  bubble: Bubble;
  voice: Pick<Voice, "speakLine">;
}

interface OnboardingFlowDeps {
  page: OnboardingPage;
  bridge: Pick<Bridge, "completeOnboarding">;
  sounds: ShellSounds | null;
  log: Pick<Console, "error">;
  cloud?: OnboardingCloud | null;
  /** The usage event sink. */
  track?: (event: string, props: Record<string, unknown>) => void;
  alert?: (text: string) => void;
}

export interface OnboardingStatus {
  submitting: boolean;
  error: string | null;
  notice: string | null;
}

/** Runs one submission; `report` receives every change of the status. */
export async function completeOnboardingFlow(deps: OnboardingFlowDeps, form: OnboardingSubmission, report: (status: OnboardingStatus) => void): Promise<void> {
  const { page, cloud } = deps;
  const lang = form.language;
  let notice: string | null = null;
  const status = (error: string | null) => report({ submitting: true, error, notice });
  status(null);
  try {
    if (cloud) {
      const username = form.account_username.trim();
      if (username === "" || form.account_password === "") {
        report({ submitting: false, error: CHECK_TEXTS.required[lang], notice });
        return;
      }
      if (form.auth_mode === "register" && (await cloud.usernameTaken(username)) === true) {
        report({ submitting: false, error: cloud.takenText(lang), notice });
        return;
      }
      const account = await cloud.account(form);
      if (!account.ok) {
        report({ submitting: false, error: account.error, notice });
        return;
      }
      const shown = account.username ?? username;
      notice = fill(form.auth_mode === "register" ? FLOW_TEXTS.registered[lang] : FLOW_TEXTS.loggedIn[lang], { username: shown });
      status(null);
      deps.alert?.(notice);
      await cloud.refreshAccount(lang, form.user_name);
    }
  } catch (error) {
    deps.log.error("Failed to complete onboarding", error);
    report({ submitting: false, error: FLOW_TEXTS.failed[lang], notice });
    return;
  }

  try {
    const payload = await deps.bridge.completeOnboarding({
      language: form.language,
      user_name: form.user_name,
      user_about: form.user_about,
      kesto_name: form.kesto_name,
      muted: form.muted,
      sound_effects_enabled: form.sound_effects_enabled,
      voice_profile: form.voice_profile,
      personality_style: form.personality_style,
      communication_style: form.communication_style,
      auto_start: false,
    });
    const messages = (Array.isArray(payload.recent_messages) ? payload.recent_messages : []).map((m) => listed(m, true));
    page.store.set({ settings: payload.settings, config: payload.config, profile: payload.profile, messages, onboarding: false });
    page.faces.set("excited");
    const born = fill(FLOW_TEXTS.born[lineLanguage(payload.config.language)], { companion: companionName(payload.config) });
    page.bubble.show(notice ? `${notice} ${born}` : born, BORN_BUBBLE_MS);
    const newest = messages.at(-1);
    if (newest) {
      playSound(deps.sounds, page.store.get(), "receive");
      void page.voice.speakLine(newest.content, normalizeAvatarEmotion(newest.emotion), payload.config);
    }
    deps.track?.("onboarding_completed", { language: form.language, voice_profile: form.voice_profile, personality_style: form.personality_style });
    if (cloud) await cloud.pullAndMerge();
    report({ submitting: false, error: null, notice });
  } catch (error) {
    deps.log.error("Failed to complete onboarding", error);
    report({ submitting: false, error: FLOW_TEXTS.failed[lang], notice });
  }
}
