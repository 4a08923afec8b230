// A bare companion panel: the message list and the care buttons, until the
// full panel (header, tabs, settings, games) replaces it.
import { emotionLabel } from "../../state/emotion";
import type { Shell } from "../../state/shell";
import { useSelect } from "../useStore";

export function PanelPlaceholder({ shell }: { shell: Shell }) {
  const messages = useSelect(shell.store, (s) => s.messages);
  const language = useSelect(shell.store, (s) => s.config.language);
  const busy = useSelect(shell.store, (s) => s.petActionPending);
  const en = language === "en";
  return (
    <section class="tavizo-panel" data-testid="panel">
      <ol class="tavizo-messages" data-testid="messages">
        {messages.map((m) => (
          <li key={m.key} class={`tavizo-message tavizo-message-${m.role}`} data-role={m.role}>
            <span class="tavizo-message-text">{m.content}</span>
            <span class="tavizo-message-meta">{emotionLabel(m.emotion, language)}</span>
          </li>
        ))}
      </ol>
      <div class="tavizo-care">
        {(["feed", "rest", "play"] as const).map((action) => (
          <button key={action} type="button" disabled={busy} data-testid={`pet-${action}`} onClick={() => void shell.actions.petAction(action)}>
            {en ? { feed: "Feed", rest: "Rest", play: "Play" }[action] : { feed: "Makan", rest: "Istirahat", play: "Main" }[action]}
          </button>
        ))}
        <button type="button" data-testid="panel-close" onClick={() => shell.actions.setPanelOpen(false)}>
          ×
        </button>
      </div>
    </section>
  );
}
