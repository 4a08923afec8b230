// The feedback form of the settings view.
import "../social/social.css";
import { useState } from "preact/hooks";
import type { SettingsSectionProps } from "../panel/modal";
import { useSelect } from "../useStore";

const CATEGORIES: Array<[string, string, string]> = [
  ["general", "Umum", "General"],
  ["bug", "Bug", "Bug"],
  ["feature", "Fitur Baru", "Feature Request"],
  ["ux", "UI/UX", "UI/UX"],
  ["voice", "Voice/TTS", "Voice/TTS"],
];

export function FeedbackSection({ shell, showNotice }: SettingsSectionProps) {
  const language = useSelect(shell.store, (s) => s.config.language);
  const submitting = useSelect(shell.store, (s) => s.feedbackSubmitting);
  const en = language === "en";
  const [category, setCategory] = useState("general");
  const [message, setMessage] = useState("");
  const trimmed = message.trim();

  const send = async () => {
    if (submitting) return;
    if (trimmed.length < 5) return showNotice(en ? "Feedback must be at least 5 characters." : "Masukan minimal 5 karakter.");
    showNotice(en ? "Sending feedback..." : "Mengirim masukan...", 0);
    const ok = await shell.cloud.submitFeedback({ category, message: trimmed });
    if (ok) {
      setMessage("");
      setCategory("general");
      showNotice(en ? "Feedback sent, thank you." : "Masukan terkirim, terima kasih.");
    } else {
      showNotice(en ? "Failed to send feedback. Please try again shortly." : "Gagal mengirim masukan. Coba lagi sebentar.");
    }
  };

  return (
    <section class="tavizo-cloud-box tavizo-feedback" data-testid="feedback-section">
      <h4>{en ? "Feedback to Developer" : "Masukan ke Developer"}</h4>
      <label>
        {en ? "Category" : "Kategori"}
        <select data-testid="feedback-category" value={category} onChange={(e) => setCategory((e.currentTarget as HTMLSelectElement).value)}>
          {CATEGORIES.map(([value, id, enText]) => (
            <option key={value} value={value}>
              {en ? enText : id}
            </option>
          ))}
        </select>
      </label>
      <label>
        {en ? "Message" : "Pesan"}
        <textarea
          rows={3}
          maxLength={1200}
          data-testid="feedback-message"
          placeholder={
            en
              ? "Example: mood transition is too fast during rest mode, please make it smoother."
              : "Contoh: mood transisi terlalu cepat saat mode rest, tolong dibuat lebih halus."
          }
          value={message}
          onInput={(e) => setMessage((e.currentTarget as HTMLTextAreaElement).value)}
        />
      </label>
      <div class="tavizo-feedback-row">
        <span>{`${trimmed.length}/1200`}</span>
        <button type="button" data-testid="feedback-send" disabled={submitting} onClick={() => void send()}>
          {submitting ? (en ? "Sending..." : "Mengirim...") : en ? "Send Feedback" : "Kirim Masukan"}
        </button>
      </div>
    </section>
  );
}
