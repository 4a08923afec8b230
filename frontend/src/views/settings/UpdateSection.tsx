// The app update block of the settings view: the running and the latest
// version, the manual check and the update notice.
import { text } from "../../lines/shellTexts";
import {
  CHECK_BUTTON,
  CHECKING_BUTTON,
  CURRENT_VERSION_LABEL,
  LATEST_VERSION_LABEL,
  NOT_CHECKED,
  UPDATE_HEADING,
} from "../../flows/texts";
import type { SettingsSectionProps } from "../panel/modal";
import { useSelect } from "../useStore";

export function UpdateSection({ app }: SettingsSectionProps) {
  const language = useSelect(app.store, (s) => s.config.language);
  const current = useSelect(app.store, (s) => s.appVersion);
  const latest = useSelect(app.store, (s) => s.appLatestVersion);
  const checking = useSelect(app.store, (s) => s.appUpdateChecking);
  const notice = useSelect(app.store, (s) => s.appUpdateNotice);
  const online = useSelect(app.store, (s) => s.online);
  return (
    <section class="tavizo-settings-block tavizo-settings-update" data-testid="settings-update">
      <h3>{text(UPDATE_HEADING, language)}</h3>
      <p data-testid="update-current">
        {text(CURRENT_VERSION_LABEL, language)}: {`v${current}`}
      </p>
      <p data-testid="update-latest">
        {text(LATEST_VERSION_LABEL, language)}: {latest ? `v${latest}` : text(NOT_CHECKED, language)}
      </p>
      <button
        type="button"
        data-testid="update-check"
        disabled={checking || !online}
        onClick={() => void app.flows.checkForUpdate()}
      >
        {text(checking ? CHECKING_BUTTON : CHECK_BUTTON, language)}
      </button>
      {notice && (
        <p class="tavizo-settings-note" data-testid="update-notice">
          {notice}
        </p>
      )}
    </section>
  );
}
