// The feedback form of the settings view.
import "../social/social.css";
import { useState } from "preact/hooks";
import { text } from "../../lines/shellTexts";
import type { SettingsSectionProps } from "../panel/modal";
import { useSelect } from "../useStore";
import * as T from "./settingsTexts";

export function FeedbackSection({ app, showNotice }: SettingsSectionProps) {
  const language = useSelect(app.store, (s) => s.config.language);
  const submitting = useSelect(app.store, (s) => s.feedbackSubmitting);
  const t = (pair: T.TextPair) => text(pair, language);
  const [category, setCategory] = useState("general");
  const [message, setMessage] = useState("");
  const trimmed = message.trim();

  const send = async () => {
    if (submitting) return;
    if (trimmed.length < 5) return showNotice(t(T.FEEDBACK_SHORT));
    showNotice(t(T.FEEDBACK_SENDING), 0);
    const ok = await app.cloud.submitFeedback({ category, message: trimmed });
    if (ok) {
      setMessage("");
      setCategory("general");
      showNotice(t(T.FEEDBACK_SENT));
    } else {
      showNotice(t(T.FEEDBACK_FAILED));
    }
  };

  return (
    <section class="tavizo-cloud-box tavizo-feedback" data-testid="feedback-section">
      <h4>{t(T.FEEDBACK_HEADING)}</h4>
      <label>
        {t(T.CATEGORY)}
        <select data-testid="feedback-category" value={category} onChange={(e) => setCategory((e.currentTarget as HTMLSelectElement).value)}>
          {T.FEEDBACK_CATEGORIES.map(([value, label]) => (
            <option key={value} value={value}>
              {t(label)}
            </option>
          ))}
        </select>
      </label>
      <label>
        {t(T.MESSAGE)}
        <textarea
          rows={3}
          maxLength={1200}
          data-testid="feedback-message"
          placeholder={t(T.FEEDBACK_EXAMPLE)}
          value={message}
          onInput={(e) => setMessage((e.currentTarget as HTMLTextAreaElement).value)}
        />
      </label>
      <div class="tavizo-feedback-row">
        <span>{`${trimmed.length}/1200`}</span>
        <button type="button" data-testid="feedback-send" disabled={submitting} onClick={() => void send()}>
          {t(submitting ? T.SENDING : T.SEND_FEEDBACK)}
        </button>
      </div>
    </section>
  );
}
