// The settings modal of the panel: switches, audio devices, sliders that save
// at every step, language, voice, type and style, the three name forms, and
// the blocks of other features in their places. Every change shows at once
// and is saved in the background through the shell's operations.
import { useEffect, useState } from "preact/hooks";
import type { JSX } from "preact";
import { clamp, isFiniteNumber } from "../../core/num";
import { companionName } from "../../lines/language";
import { text } from "../../lines/shellTexts";
import { alwaysOnTop as alwaysOnTopOf, clampedScale } from "../../state/derived";
import { normalizeDeviceChoice } from "../../voice";
import type { PanelModalProps } from "../panel/modal";
import { useSelect } from "../useStore";
import { AccountSection } from "./AccountSection";
import { BackupSection } from "./BackupSection";
import { FeatureStatusSection } from "./FeatureStatusSection";
import { FeedbackSection } from "./FeedbackSection";
import { UpdateSection } from "./UpdateSection";
import { ABOUT_CHARS, NAME_CHARS, SPEECH_RATE_RANGE } from "../../core/backendValues";

type Pair = readonly [id: string, en: string];

const T = {
  title: ["Pengaturan", "Settings"],
  subtitle: ["Personalisasi {companion}", "{companion} Personalization"],
  done: ["Selesai", "Done"],
  alwaysOnTop: ["Selalu di atas", "Always on top"],
  mute: ["Mode mute", "Mute mode"],
  sound: ["Sound effect UI", "UI sound effects"],
  autoStart: ["Auto boot saat laptop nyala", "Auto start when computer boots"],
  alwaysOnMic: ["Mic selalu aktif (hands-free)", "Always-on mic (hands-free)"],
  audioDevices: ["Perangkat Audio", "Audio Devices"],
  micInput: ["Input Mic", "Mic Input"],
  speakerOutput: ["Output Speaker", "Speaker Output"],
  systemDefault: ["Default Sistem", "System Default"],
  micCount: ["{n} perangkat mic terdeteksi", "{n} mic devices detected"],
  outputCount: ["{n} perangkat output terdeteksi", "{n} output devices detected"],
  outputUnsupported: [
    "Pemilihan output belum didukung di webview ini (tetap pakai default sistem).",
    "Output device selection is not supported in this webview (using system default).",
  ],
  micPermission: ["Aktifkan izin mic & refresh", "Enable mic permission & refresh"],
  volume: ["Volume Suara", "Voice Volume"],
  rate: ["Kecepatan Baca", "Speech Rate"],
  routingNote: [
    "Pemilihan speaker belum didukung di perangkat ini, gunakan output default sistem.",
    "Speaker routing is not supported on this device, using system default output.",
  ],
  characterSize: ["Ukuran Karakter", "Character Size"],
  language: ["Bahasa", "Language"],
  languageId: ["Bahasa Indonesia", "Indonesian"],
  languageEn: ["Inggris", "English"],
  voice: ["Suara", "Voice"],
  test: ["Tes", "Test"],
  playing: ["Memutar...", "Playing..."],
  type: ["Tipe {companion}", "{companion} Type"],
  communication: ["Gaya Komunikasi", "Communication Style"],
  save: ["Simpan", "Save"],
  yourName: ["Panggilan Kamu", "Your name"],
  about: ["Tentang Kamu & Pekerjaan", "About you & work"],
  aboutPlaceholder: [
    "Contoh: Saya founder, suka diskusi strategi dan tolong gaya santai.",
    "Example: I am a founder, I enjoy strategy discussions, keep it relaxed.",
  ],
  nickname: ["Nama Panggilan {companion}", "{companion} nickname"],
  savingName: ["Menyimpan panggilan kamu...", "Saving your display name..."],
  savingAbout: ["Menyimpan profil kamu...", "Saving your profile summary..."],
  savingNickname: ["Menyimpan nama {name}...", "Saving {name} name..."],
} satisfies Record<string, Pair>;

const VOICES: ReadonlyArray<readonly [string, Pair]> = [
  ["robot_f1", ["Robot Wanita A (imut & gembira)", "Robot Female A (cute & cheerful)"]],
  ["robot_f2", ["Robot Wanita B (lembut & manis)", "Robot Female B (soft & sweet)"]],
  ["robot_m1", ["Robot Pria A (hangat & ramah)", "Robot Male A (warm & friendly)"]],
  ["robot_m2", ["Robot Pria B (aktif & seru)", "Robot Male B (playful & energetic)"]],
  ["robot_x1", ["Robot Netral (kecil & playful)", "Robot Neutral (tiny playful)"]],
];
const TYPES: ReadonlyArray<readonly [string, Pair]> = [
  ["work", ["Teman Kerja", "Work Buddy"]],
  ["heart", ["Teman Curhat", "Heart Buddy"]],
  ["balance", ["Seimbang", "Balanced"]],
];
const STYLES: ReadonlyArray<readonly [string, Pair]> = [
  ["formal", ["Formal", "Formal"]],
  ["casual", ["Santai", "Casual"]],
  ["slang", ["Slang", "Slang"]],
];

const blankToNull = (value: string): string | null => (value.trim() === "" ? null : value.trim());

function Switch(props: { label: string; checked: boolean; disabled?: boolean; wide?: boolean; testid: string; onChange(on: boolean): void }) {
  return (
    <label class={`tavizo-settings-switch${props.wide ? " tavizo-settings-wide" : ""}`}>
      <input
        type="checkbox"
        data-testid={props.testid}
        checked={props.checked}
        disabled={props.disabled}
        onChange={(e) => props.onChange((e.currentTarget as HTMLInputElement).checked)}
      />
      <span>{props.label}</span>
    </label>
  );
}

function Choice(props: {
  label: string;
  value: string;
  options: ReadonlyArray<readonly [string, string]>;
  testid: string;
  disabled?: boolean;
  onChange(value: string): void;
  children?: JSX.Element | JSX.Element[] | null;
}) {
  return (
    <label class="tavizo-settings-field">
      <span class="tavizo-settings-label">{props.label}</span>
      <select
        data-testid={props.testid}
        value={props.value}
        disabled={props.disabled}
        onChange={(e) => props.onChange((e.currentTarget as HTMLSelectElement).value)}
      >
        {props.options.map(([value, text]) => (
          <option key={value} value={value}>
            {text}
          </option>
        ))}
      </select>
      {props.children}
    </label>
  );
}

function Slider(props: { label: string; shown: string; min: number; max: number; value: number; testid: string; onStep(value: number): void }) {
  return (
    <label class="tavizo-settings-field">
      <span class="tavizo-settings-label">
        {props.label} <span class="tavizo-settings-value">{props.shown}</span>
      </span>
      <input
        type="range"
        data-testid={props.testid}
        min={props.min}
        max={props.max}
        step={0.05}
        value={props.value}
        onInput={(e) => props.onStep(Number((e.currentTarget as HTMLInputElement).value))}
      />
    </label>
  );
}

/** One small form: starts from the saved value and starts afresh whenever it changes. */
function NameForm(props: {
  label: string;
  saved: string;
  maxLength: number;
  multiline?: boolean;
  placeholder?: string;
  busy: boolean;
  saveLabel: string;
  testid: string;
  onSave(text: string): void;
}) {
  const [draft, setDraft] = useState(props.saved);
  useEffect(() => setDraft(props.saved), [props.saved]);
  const onInput = (e: Event) => setDraft((e.currentTarget as HTMLInputElement | HTMLTextAreaElement).value);
  return (
    <form
      class="tavizo-settings-form"
      data-testid={props.testid}
      onSubmit={(e) => {
        e.preventDefault();
        props.onSave(draft);
      }}
    >
      <span class="tavizo-settings-label">{props.label}</span>
      <div class="tavizo-settings-form-row">
        {props.multiline ? (
          <textarea rows={3} maxLength={props.maxLength} placeholder={props.placeholder} value={draft} onInput={onInput} />
        ) : (
          <input type="text" maxLength={props.maxLength} value={draft} onInput={onInput} />
        )}
        <button type="submit" disabled={props.busy}>
          {props.busy ? "..." : props.saveLabel}
        </button>
      </div>
    </form>
  );
}

export function SettingsView({ app, bridge, onClose, showNotice, notice }: PanelModalProps) {
  const config = useSelect(app.store, (s) => s.config);
  const alwaysOnTop = useSelect(app.store, alwaysOnTopOf);
  const scale = useSelect(app.store, clampedScale);
  const saving = useSelect(app.store, (s) => s.savingPreferences);
  const alwaysOnMic = useSelect(app.store, (s) => s.alwaysOnMic);
  const inputs = useSelect(app.store, (s) => s.audioInputDevices);
  const outputs = useSelect(app.store, (s) => s.audioOutputDevices);
  const inputCount = useSelect(app.store, (s) => s.audioInputDetectedCount);
  const outputCount = useSelect(app.store, (s) => s.audioOutputDetectedCount);
  const stt = useSelect(app.store, (s) => app.voice.sttAvailable(s));
  const tts = useSelect(app.store, (s) => app.voice.ttsAvailable(s));
  const [previewing, setPreviewing] = useState(false);
  const routing = app.voice.audioOutputSupported;
  const { voice } = app;
  const lang = config.language;
  const t = (pair: Pair, values: Record<string, string | number> = {}) => text(pair, lang, values);
  const companion = companionName(config);
  const section = { app, bridge, showNotice };

  const volume = isFiniteNumber(config.output_volume) ? clamp(config.output_volume, 0, 1) : 1;
  const rate = isFiniteNumber(config.speech_rate) ? clamp(config.speech_rate, SPEECH_RATE_RANGE.low, SPEECH_RATE_RANGE.high) : 1;

  const preview = () => {
    if (previewing) return;
    setPreviewing(true);
    void voice.previewVoice(showNotice).finally(() => setPreviewing(false));
  };

  return (
    <div class="tavizo-settings-backdrop" data-testid="settings-view">
      <section class="tavizo-settings" role="dialog" aria-label={t(T.title)}>
        <header class="tavizo-settings-header">
          <div>
            <h2>{t(T.title)}</h2>
            <p class="tavizo-settings-subtitle">{t(T.subtitle, { companion })}</p>
          </div>
          <button type="button" data-testid="settings-done" onClick={onClose}>
            {t(T.done)}
          </button>
        </header>
        <div class="tavizo-settings-body">
          <div class="tavizo-settings-switches">
            <Switch label={t(T.alwaysOnTop)} testid="switch-always-on-top" checked={alwaysOnTop} onChange={(on) => void app.window.applyAlwaysOnTop(on)} />
            <Switch label={t(T.mute)} testid="switch-mute" checked={config.muted} onChange={(on) => void voice.toggleMute(on)} />
            <Switch label={t(T.sound)} testid="switch-sound" checked={config.sound_effects_enabled} onChange={(on) => void voice.toggleSoundEffects(on)} />
            <Switch label={t(T.autoStart)} testid="switch-autostart" wide checked={config.auto_start} onChange={(on) => void app.savePreferences({ auto_start: on }, "Failed to update auto-start preference")} />
            <Switch
              label={t(T.alwaysOnMic)}
              testid="switch-always-on-mic"
              wide
              checked={alwaysOnMic}
              disabled={!stt || config.muted}
              onChange={(on) => void voice.setAlwaysOnMic(on)}
            />
          </div>

          <FeatureStatusSection {...section} part="status" />
          <UpdateSection {...section} />

          <div class="tavizo-settings-box">
            <h3>{t(T.audioDevices)}</h3>
            <Choice
              label={t(T.micInput)}
              testid="mic-select"
              value={config.mic_input_device_id ?? ""}
              options={[["", t(T.systemDefault)], ...inputs.map((d) => [d.id, d.label] as const)]}
              onChange={(v) => void voice.devices.chooseMic(normalizeDeviceChoice(v))}
            >
              <small class="tavizo-settings-note">{t(T.micCount, { n: inputCount })}</small>
            </Choice>
            <Choice
              label={t(T.speakerOutput)}
              testid="speaker-select"
              value={config.speaker_output_device_id ?? ""}
              disabled={!routing}
              options={[["", t(T.systemDefault)], ...outputs.map((d) => [d.id, d.label] as const)]}
              onChange={(v) => void voice.devices.chooseSpeaker(normalizeDeviceChoice(v))}
            >
              <small class="tavizo-settings-note">{routing ? t(T.outputCount, { n: outputCount }) : t(T.outputUnsupported)}</small>
            </Choice>
            <button type="button" data-testid="mic-permission" onClick={() => void voice.devices.requestMicrophonePermission(true)}>
              {t(T.micPermission)}
            </button>
            <Slider
              label={t(T.volume)}
              testid="volume-slider"
              shown={`${Math.round(volume * 100)}%`}
              min={0}
              max={1}
              value={volume}
              onStep={(v) => void voice.changeOutputVolume(v)}
            />
            <Slider
              label={t(T.rate)}
              testid="rate-slider"
              shown={`${rate.toFixed(2)}x`}
              min={SPEECH_RATE_RANGE.low}
              max={SPEECH_RATE_RANGE.high}
              value={rate}
              onStep={(v) => void voice.changeSpeechRate(v)}
            />
            {!routing && <p class="tavizo-settings-note">{t(T.routingNote)}</p>}
          </div>

          <Slider
            label={t(T.characterSize)}
            testid="scale-slider"
            shown={`${Math.round(scale * 100)}%`}
            min={0.55}
            max={1.8}
            value={scale}
            onStep={(v) => void app.window.setCharacterScale(v)}
          />

          <div class="tavizo-settings-columns">
            <Choice
              label={t(T.language)}
              testid="language-select"
              value={lang === "en" ? "en" : "id"}
              options={[
                ["id", t(T.languageId)],
                ["en", t(T.languageEn)],
              ]}
              onChange={(v) => void app.savePreferences({ language: v }, "Failed to update language preference")}
            />
            <Choice
              label={t(T.voice)}
              testid="voice-select"
              value={config.voice_profile}
              options={VOICES.map(([v, pair]) => [v, t(pair)] as const)}
              onChange={(v) => void app.savePreferences({ voice_profile: v }, "Failed to update voice profile")}
            >
              <button type="button" data-testid="voice-test" disabled={!tts || config.muted} onClick={preview}>
                {previewing ? t(T.playing) : t(T.test)}
              </button>
            </Choice>
          </div>

          <div class="tavizo-settings-columns">
            <Choice
              label={t(T.type, { companion })}
              testid="personality-select"
              value={config.personality_style}
              options={TYPES.map(([v, pair]) => [v, t(pair)] as const)}
              onChange={(v) => void app.savePreferences({ personality_style: v }, "Failed to update personality preference")}
            />
            <Choice
              label={t(T.communication)}
              testid="communication-select"
              value={config.communication_style}
              options={STYLES.map(([v, pair]) => [v, t(pair)] as const)}
              onChange={(v) => void app.savePreferences({ communication_style: v }, "Failed to update communication style")}
            />
          </div>

          <NameForm
            label={t(T.yourName)}
            testid="form-display-name"
            saved={config.user_name ?? ""}
            maxLength={NAME_CHARS}
            busy={saving}
            saveLabel={t(T.save)}
            onSave={(text) => {
              showNotice(t(T.savingName), 0);
              void app.savePreferences({ user_name: blankToNull(text) }, "Failed to update display name");
            }}
          />
          <NameForm
            label={t(T.about)}
            testid="form-user-about"
            saved={config.user_about ?? ""}
            maxLength={ABOUT_CHARS}
            multiline
            placeholder={t(T.aboutPlaceholder)}
            busy={saving}
            saveLabel={t(T.save)}
            onSave={(text) => {
              showNotice(t(T.savingAbout), 0);
              void app.savePreferences({ user_about: blankToNull(text) }, "Failed to update profile summary");
            }}
          />
          <NameForm
            label={t(T.nickname, { companion })}
            testid="form-kesto-name"
            saved={config.kesto_name ?? ""}
            maxLength={NAME_CHARS}
            busy={saving}
            saveLabel={t(T.save)}
            onSave={(text) => {
              const name = text.trim() || companion;
              showNotice(t(T.savingNickname, { name }), 0);
              void app.savePreferences({ kesto_name: text.trim() || "Tavizo" }, `Failed to update ${name} nickname`);
            }}
          />

          <AccountSection {...section} />
          <BackupSection {...section} />
          <FeedbackSection {...section} />
          <FeatureStatusSection {...section} part="patch-notes" />
          {notice && (
            <p class="tavizo-settings-notice" role="status" data-testid="settings-notice">
              {notice}
            </p>
          )}
        </div>
      </section>
    </div>
  );
}
