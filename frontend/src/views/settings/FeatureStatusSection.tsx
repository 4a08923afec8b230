// Global feature status and patch notes in the settings view. Mounted once
// it draws both; `part` draws one of them where the view places it.
import "../social/social.css";
import type { PatchNote } from "../../cloud/experience";
import { text } from "../../lines/shellTexts";
import type { SettingsSectionProps } from "../panel/modal";
import { useSelect } from "../useStore";
import * as T from "./settingsTexts";

const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);
const str = (v: unknown) => (typeof v === "string" ? v : "");

function noteDate(value: unknown, en: boolean): string {
  const ms = typeof value === "string" ? Date.parse(value) : NaN;
  return Number.isFinite(ms) ? new Date(ms).toLocaleDateString(en ? "en-US" : "id-ID") : str(value);
}

export function FeatureStatusSection({ app, part }: SettingsSectionProps & { part?: "status" | "patch-notes" }) {
  const flags = useSelect(app.store, (s) => s.featureFlags);
  const notes = useSelect(app.store, (s) => s.patchNotes);
  const language = useSelect(app.store, (s) => s.config.language);
  const en = language === "en";
  const t = (pair: T.TextPair) => text(pair, language);
  const onOff = (on: boolean) => t(on ? T.FEATURE_ON : T.FEATURE_OFF);
  const anyMessage = str(flags?.status_message_id).trim() !== "" || str(flags?.status_message_en).trim() !== "";
  const ownMessage = str(en ? flags?.status_message_en : flags?.status_message_id).trim();

  const status = flags && (
    <section class="tavizo-cloud-box" data-testid="feature-status">
      <h4>{t(T.FEATURE_HEADING)}</h4>
      <p data-testid="feature-openai">{`OpenAI: ${onOff(flags.openai_enabled !== false)}`}</p>
      <p data-testid="feature-tts">{`TTS: ${onOff(flags.tts_enabled !== false)}`}</p>
      {anyMessage && (
        <p class="tavizo-amber" data-testid="feature-message">
          {ownMessage !== "" ? ownMessage : t(T.BACKEND_LIMITED)}
        </p>
      )}
    </section>
  );

  const patchNotes = (
    <section class="tavizo-cloud-box" data-testid="patch-notes">
      <h4>Patch Notes</h4>
      {notes.length === 0 ? (
        <p>{t(T.NO_PATCH_NOTES)}</p>
      ) : (
        <ul class="tavizo-patch-notes">
          {notes.slice(0, 6).map((n: PatchNote, i) => (
            <li key={`${str(n.id)}-${i}`}>
              <small>{`v${str(n.version)} • ${noteDate(n.published_at, en)}`}</small>
              <strong>{str(en ? n.title_en : n.title_id)}</strong>
              <p>{str(en ? n.body_en : n.body_id)}</p>
              <span class="tavizo-chips">
                {texts(en ? n.highlights_en : n.highlights_id)
                  .slice(0, 4)
                  .map((h, j) => (
                    <span key={j} class="tavizo-chip">
                      {h}
                    </span>
                  ))}
              </span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );

  if (part === "status") return status || null;
  if (part === "patch-notes") return patchNotes;
  return (
    <>
      {status}
      {patchNotes}
    </>
  );
}
