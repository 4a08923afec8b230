// The first-run form: a draggable, resizable card over the whole window with
// the privacy and capability blocks, the language, the optional account, the
// names, the voice and styles, the two switches, a backup import and the
// button that brings the companion to life.
import type { JSX } from "preact";
import { useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import {
  checkAccount,
  fitCard,
  formLanguage,
  onboardingTexts,
  submission,
  type CardRect,
  type OnboardingForm,
  type OnboardingSubmission,
} from "../../flows/onboardingForm";
import { ONBOARDING_CHROME, type OnboardingKey } from "../../flows/onboardingTexts";
import "./onboarding.css";
import { followDrag } from "../pointerDrag";
import { ABOUT_CHARS, NAME_CHARS } from "../../core/backendValues";

interface OnboardingScreenProps {
  submitting: boolean;
  previewingVoice?: boolean;
  backupBusy?: boolean;
  submitError?: string | null;
  submitNotice?: string | null;
  requireAccount?: boolean;
  defaultLanguage?: string;
  defaultTavizoName?: string;
  defaultVoiceProfile?: string;
  defaultPersonalityStyle?: string;
  defaultCommunicationStyle?: string;
  onPreviewVoice?: (input: { language: string; voice_profile: string }) => void;
  onImportBackup?: (file: File) => Promise<{ ok: boolean; message: string }>;
  onSubmit?: (record: OnboardingSubmission) => void;
}

const CAPABILITIES: OnboardingKey[] = [
  "capabilityFeelings",
  "capabilityCurhat",
  "capabilityWork",
  "capabilityChat",
  "capabilityDesktop",
  "capabilityWeb",
  "capabilityFiles",
  "capabilityFun",
  "capabilityGrowth",
  "capabilityBond",
  "capabilityEvolution",
];
const PRIVACY: OnboardingKey[] = ["privacyPointLocal", "privacyPointChat", "privacyPointCloud", "privacyPointControl"];
const VOICES: Array<[string, OnboardingKey]> = [
  ["robot_f1", "voiceRobotF1"],
  ["robot_f2", "voiceRobotF2"],
  ["robot_m1", "voiceRobotM1"],
  ["robot_m2", "voiceRobotM2"],
  ["robot_x1", "voiceRobotX1"],
];
const PERSONALITIES: Array<[string, OnboardingKey]> = [
  ["work", "personalitySupportive"],
  ["heart", "personalityPlayful"],
  ["balance", "personalityFocused"],
];
const TALK_STYLES: Array<[string, OnboardingKey]> = [
  ["formal", "communicationFormal"],
  ["casual", "communicationCasual"],
  ["slang", "communicationSlang"],
];

const innerSize = () => ({ width: window.innerWidth, height: window.innerHeight });
const value = (e: Event) => (e.currentTarget as HTMLInputElement).value;

/** Follows a primary-button drag from its start until release. */
function dragFrom(e: PointerEvent, onMove: (dx: number, dy: number) => void) {
  if (e.button !== 0) return;
  e.preventDefault();
  followDrag(e, onMove);
}

export function OnboardingScreen(props: OnboardingScreenProps) {
  const requireAccount = props.requireAccount ?? true;
  const defaultName = props.defaultTavizoName ?? "Tavizo";
  const [form, setForm] = useState<OnboardingForm>(() => ({
    language: formLanguage(props.defaultLanguage ?? "id"),
    authMode: "register",
    username: "",
    password: "",
    confirmPassword: "",
    displayName: "",
    about: "",
    nickname: defaultName,
    muted: false,
    soundEffects: true,
    voice: props.defaultVoiceProfile ?? "robot_f1",
    personality: props.defaultPersonalityStyle ?? "balance",
    talkStyle: props.defaultCommunicationStyle ?? "casual",
  }));
  const [formError, setFormError] = useState<string | null>(null);
  const [backupMessage, setBackupMessage] = useState<string | null>(null);
  // The card as asked for (first size, drags, the grip) and as fitted into the
  // window now; a window that grows again gives the asked-for size back.
  const [want, setWant] = useState<CardRect>({ x: 8, y: 8, width: 560, height: 760 });
  const [viewport, setViewport] = useState<{ width: number; height: number } | null>(null);
  const [moved, setMoved] = useState(false);
  const card = viewport ? fitCard(want, viewport.width, viewport.height, !moved) : want;
  const cardRef = useRef(card);
  cardRef.current = card;
  const fileRef = useRef<HTMLInputElement>(null);

  const t = useMemo(() => onboardingTexts(form.language, form.nickname, defaultName), [form.language, form.nickname, defaultName]);
  const chrome = (pair: { id: string; en: string }) => pair[form.language];
  const set = <K extends keyof OnboardingForm>(key: K, v: OnboardingForm[K]) => setForm((f) => ({ ...f, [key]: v }));
  const setAccountField = (key: "username" | "password" | "confirmPassword", v: string) => {
    setFormError(null);
    set(key, v);
  };

  useLayoutEffect(() => {
    const fit = () => setViewport(innerSize());
    fit();
    window.addEventListener("resize", fit);
    return () => window.removeEventListener("resize", fit);
  }, []);

  const startMove = (e: PointerEvent) => {
    const target = e.target as Element;
    if (target.closest("button, input, textarea, select, a, label")) return;
    const start = cardRef.current;
    dragFrom(e, (dx, dy) => {
      setMoved(true);
      const { width, height } = innerSize();
      setWant(fitCard({ ...start, x: start.x + dx, y: start.y + dy }, width, height, false));
    });
  };
  const startResize = (e: PointerEvent) => {
    const start = cardRef.current;
    dragFrom(e, (dx, dy) => setWant({ ...start, width: start.width + dx, height: start.height + dy }));
  };

  const submit = () => {
    const failure = checkAccount(form, requireAccount);
    if (failure) {
      setFormError(failure);
      return;
    }
    setFormError(null);
    props.onSubmit?.(submission(form));
  };

  const choice = (label: OnboardingKey, current: string, options: Array<[string, OnboardingKey]>, key: "voice" | "personality" | "talkStyle", extra?: JSX.Element) => (
    <label class="tavizo-onboarding-field">
      <span>{t[label]}</span>
      <div class="tavizo-onboarding-row">
        <select value={current} onChange={(e) => set(key, value(e))} data-testid={`onboarding-${key}`}>
          {options.map(([v, k]) => (
            <option key={v} value={v}>
              {t[k]}
            </option>
          ))}
        </select>
        {extra}
      </div>
    </label>
  );

  const error = formError ?? props.submitError ?? null;
  const style = { left: `${card.x}px`, top: `${card.y}px`, width: `${card.width}px`, height: `${card.height}px`, opacity: viewport ? 1 : 0 };

  return (
    <div class="tavizo-onboarding-overlay" data-testid="onboarding" lang={form.language}>
      <section class="tavizo-onboarding-card kesto-panel-enter" style={style} data-testid="onboarding-card">
        <header
          class="tavizo-onboarding-header"
          onPointerDown={startMove}
          onDblClick={() => setMoved(false)}
          data-testid="onboarding-header"
        >
          <span>{chrome(ONBOARDING_CHROME.drag)}</span>
          <span class="tavizo-onboarding-subtle">{chrome(ONBOARDING_CHROME.resizeHint)}</span>
        </header>
        <div class="tavizo-onboarding-body">
          <span class="tavizo-onboarding-badge">{t.bootBadge}</span>
          <h1 data-testid="onboarding-title">{t.title}</h1>
          <p class="tavizo-onboarding-subtle">{t.subtitle}</p>

          <div class="tavizo-onboarding-block">
            <h2>{t.privacyTitle}</h2>
            <ul>
              {PRIVACY.map((k) => (
                <li key={k}>{t[k]}</li>
              ))}
            </ul>
          </div>

          <div class="tavizo-onboarding-block">
            <h2>{t.capabilitiesTitle}</h2>
            <p class="tavizo-onboarding-subtle">{t.capabilitiesDesc}</p>
            <ul class="tavizo-onboarding-capabilities">
              {CAPABILITIES.map((k) => (
                <li key={k}>{t[k]}</li>
              ))}
            </ul>
          </div>

          <div class="tavizo-onboarding-field">
            <span>{t.language}</span>
            <div class="tavizo-onboarding-row">
              {(["id", "en"] as const).map((lang) => (
                <button
                  key={lang}
                  type="button"
                  class={form.language === lang ? "tavizo-onboarding-chosen" : ""}
                  aria-pressed={form.language === lang}
                  onClick={() => set("language", lang)}
                  data-testid={`onboarding-language-${lang}`}
                >
                  {lang === "id" ? t.idLabel : t.enLabel}
                </button>
              ))}
            </div>
          </div>

          <div class="tavizo-onboarding-block">
            <h2>{t.accountTitle}</h2>
            <p class="tavizo-onboarding-subtle">{t.accountHelp}</p>
            <div class="tavizo-onboarding-row">
              {(["register", "login"] as const).map((mode) => (
                <button
                  key={mode}
                  type="button"
                  class={form.authMode === mode ? "tavizo-onboarding-chosen" : ""}
                  aria-pressed={form.authMode === mode}
                  onClick={() => set("authMode", mode)}
                  data-testid={`onboarding-mode-${mode}`}
                >
                  {mode === "register" ? t.authModeRegister : t.authModeLogin}
                </button>
              ))}
            </div>
            <label class="tavizo-onboarding-field">
              <span>{t.username}</span>
              <input
                value={form.username}
                maxLength={24}
                autoCapitalize="off"
                autoCorrect="off"
                spellcheck={false}
                placeholder={t.usernamePlaceholder}
                onInput={(e) => setAccountField("username", value(e))}
                data-testid="onboarding-username"
              />
            </label>
            <label class="tavizo-onboarding-field">
              <span>{t.password}</span>
              <input
                type="password"
                value={form.password}
                maxLength={72}
                placeholder={t.passwordPlaceholder}
                onInput={(e) => setAccountField("password", value(e))}
                data-testid="onboarding-password"
              />
            </label>
            {form.authMode === "register" && (
              <label class="tavizo-onboarding-field">
                <span>{t.confirmPassword}</span>
                <input
                  type="password"
                  value={form.confirmPassword}
                  maxLength={72}
                  placeholder={t.confirmPasswordPlaceholder}
                  onInput={(e) => setAccountField("confirmPassword", value(e))}
                  data-testid="onboarding-confirm"
                />
              </label>
            )}
          </div>

          <label class="tavizo-onboarding-field">
            <span>{t.displayName}</span>
            <input value={form.displayName} maxLength={NAME_CHARS} placeholder={t.displayNamePlaceholder} onInput={(e) => set("displayName", value(e))} data-testid="onboarding-name" />
          </label>
          <label class="tavizo-onboarding-field">
            <span>{t.aboutYou}</span>
            <textarea value={form.about} maxLength={ABOUT_CHARS} placeholder={t.aboutYouPlaceholder} onInput={(e) => set("about", value(e))} data-testid="onboarding-about" />
          </label>
          <label class="tavizo-onboarding-field">
            <span>{t.kestoName}</span>
            <input value={form.nickname} maxLength={NAME_CHARS} placeholder={t.kestoNamePlaceholder} onInput={(e) => set("nickname", value(e))} data-testid="onboarding-nickname" />
          </label>

          {choice(
            "voice",
            form.voice,
            VOICES,
            "voice",
            <button
              type="button"
              disabled={props.submitting || props.previewingVoice === true}
              onClick={() => props.onPreviewVoice?.({ language: form.language, voice_profile: form.voice })}
              data-testid="onboarding-voice-test"
            >
              {props.previewingVoice ? t.voicePlaying : t.voiceTest}
            </button>,
          )}
          {choice("personality", form.personality, PERSONALITIES, "personality")}
          {choice("communicationStyle", form.talkStyle, TALK_STYLES, "talkStyle")}

          <label class="tavizo-onboarding-switch">
            <input type="checkbox" checked={form.muted} onChange={(e) => set("muted", (e.currentTarget as HTMLInputElement).checked)} data-testid="onboarding-muted" />
            <span>
              {t.muted}
              <small class="tavizo-onboarding-subtle">{t.mutedHelp}</small>
            </span>
          </label>
          <label class="tavizo-onboarding-switch">
            <input
              type="checkbox"
              checked={form.soundEffects}
              onChange={(e) => set("soundEffects", (e.currentTarget as HTMLInputElement).checked)}
              data-testid="onboarding-sound-effects"
            />
            <span>
              {t.soundEffects}
              <small class="tavizo-onboarding-subtle">{t.soundEffectsHelp}</small>
            </span>
          </label>

          <div class="tavizo-onboarding-block">
            <h2>{t.loadBackup}</h2>
            <p class="tavizo-onboarding-subtle">{t.loadBackupHelp}</p>
            <input
              ref={fileRef}
              type="file"
              hidden
              accept=".tavizo,.tvqx,.txt,application/octet-stream,text/plain"
              onChange={(e) => {
                const input = e.currentTarget as HTMLInputElement;
                const file = input.files?.[0];
                input.value = "";
                if (!file || !props.onImportBackup) return;
                void props.onImportBackup(file).then((result) => setBackupMessage(result.message));
              }}
            />
            <button
              type="button"
              disabled={props.submitting || props.backupBusy === true || !props.onImportBackup}
              onClick={() => fileRef.current?.click()}
              data-testid="onboarding-backup"
            >
              {props.backupBusy ? "..." : t.loadBackupButton}
            </button>
            {backupMessage && (
              <p class="tavizo-onboarding-subtle" data-testid="onboarding-backup-message">
                {backupMessage}
              </p>
            )}
          </div>

          <button type="button" class="tavizo-onboarding-submit" disabled={props.submitting} onClick={submit} data-testid="onboarding-start">
            {props.submitting ? "..." : t.action}
          </button>
          {props.submitNotice && (
            <p class="tavizo-onboarding-notice" data-testid="onboarding-notice">
              {props.submitNotice}
            </p>
          )}
          {error && (
            <p class="tavizo-onboarding-error" role="alert" data-testid="onboarding-error">
              {error}
            </p>
          )}
        </div>
        <button
          type="button"
          class="tavizo-onboarding-grip"
          aria-label={chrome(ONBOARDING_CHROME.resizeLabel)}
          onPointerDown={startResize}
          data-testid="onboarding-grip"
        >
          ↘
        </button>
      </section>
    </div>
  );
}
