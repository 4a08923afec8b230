// The onboarding form without the view: its texts for the nickname being
// typed, its checks, the record it submits, and how the card fits the window.
import { CHECK_TEXTS, ONBOARDING_TEXTS, type OnboardingKey } from "./onboardingTexts";

type FormLanguage = "id" | "en";
export const formLanguage = (language: unknown): FormLanguage => (language === "en" ? "en" : "id");

/** The table of a language with every "Tavizo" naming the nickname (else the default name, else Tavizo). */
export function onboardingTexts(language: unknown, nickname: string, defaultName: string): Record<OnboardingKey, string> {
  const name = nickname.trim() || defaultName.trim() || "Tavizo";
  const table = ONBOARDING_TEXTS[formLanguage(language)];
  const out = {} as Record<OnboardingKey, string>;
  for (const key of Object.keys(table) as OnboardingKey[]) out[key] = table[key].split("Tavizo").join(name);
  return out;
}

export interface OnboardingForm {
  language: FormLanguage;
  authMode: "register" | "login";
  username: string;
  password: string;
  confirmPassword: string;
  displayName: string;
  about: string;
  nickname: string;
  muted: boolean;
  soundEffects: boolean;
  voice: string;
  personality: string;
  talkStyle: string;
}

/** What the form hands to the root view's submission handler. */
export interface OnboardingSubmission {
  language: FormLanguage;
  user_name: string;
  user_about: string;
  kesto_name: string;
  muted: boolean;
  sound_effects_enabled: boolean;
  voice_profile: string;
  personality_style: string;
  communication_style: string;
  auth_mode: "register" | "login";
  account_username: string;
  account_password: string;
}

const USERNAME = /^[a-zA-Z0-9_.]{3,24}$/;

/** The first failing account check in the form's language, or null. Only checked when an account is required. */
export function checkAccount(form: OnboardingForm, requireAccount: boolean): string | null {
  if (!requireAccount) return null;
  const lang = form.language;
  const username = form.username.trim().toLowerCase();
  if (!USERNAME.test(username)) return CHECK_TEXTS.username[lang];
  if (form.password.length < 8) return CHECK_TEXTS.password[lang];
  if (form.authMode === "register" && form.confirmPassword !== form.password) return CHECK_TEXTS.confirm[lang];
  return null;
}

export function submission(form: OnboardingForm): OnboardingSubmission {
  return {
    language: form.language,
    user_name: form.displayName.trim(),
    user_about: form.about.trim(),
    kesto_name: form.nickname.trim() || "Tavizo",
    muted: form.muted,
    sound_effects_enabled: form.soundEffects,
    voice_profile: form.voice,
    personality_style: form.personality,
    communication_style: form.talkStyle,
    auth_mode: form.authMode,
    account_username: form.username.trim().toLowerCase(),
    account_password: form.password,
  };
}

export interface CardRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

const CARD_MARGIN = 8;
const clampTo = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** Fits the card into a window of inner size W x H: sizes held to their limits, position inside the margins. */
export function fitCard(rect: CardRect, windowWidth: number, windowHeight: number, centre: boolean): CardRect {
  const largestW = Math.max(360, Math.min(980, windowWidth - 16));
  const largestH = Math.max(460, Math.min(920, windowHeight - 16));
  const width = clampTo(rect.width, 360, largestW);
  const height = clampTo(rect.height, 460, largestH);
  const maxX = Math.max(CARD_MARGIN, windowWidth - width - CARD_MARGIN);
  const maxY = Math.max(CARD_MARGIN, windowHeight - height - CARD_MARGIN);
  const x = centre ? Math.round((windowWidth - width) / 2) : rect.x;
  const y = centre ? Math.round((windowHeight - height) / 2) : rect.y;
  return { x: clampTo(x, CARD_MARGIN, maxX), y: clampTo(y, CARD_MARGIN, maxY), width, height };
}
