// Backup save/load and account reset in the settings view. The flows are the
// shell's; this block holds the buttons and shows what they report.
import { useRef, useState } from "preact/hooks";
import { text } from "../../lines/shellTexts";
import { BACKUP_ACCEPT } from "../../flows/backup";
import {
  BACKUP_HEADING,
  BACKUP_TEXT,
  LOAD_BUTTON,
  PROCESSING,
  RESET_BUTTON,
  RESET_HEADING,
  RESET_TEXT,
  RESETTING,
  SAVE_BUTTON,
} from "../../flows/texts";
import type { SettingsSectionProps } from "../panel/modal";
import { useSelect } from "../useStore";

export function BackupSection({ app, showNotice }: SettingsSectionProps) {
  const language = useSelect(app.store, (s) => s.config.language);
  const backupBusy = useSelect(app.store, (s) => s.backupBusy);
  const resetBusy = useSelect(app.store, (s) => s.resetBusy);
  const picker = useRef<HTMLInputElement>(null);
  // The panel's notice sits under this modal, so the last result also shows here.
  const [last, setLast] = useState<{ where: "backup" | "reset"; message: string } | null>(null);

  const save = async () => {
    const result = await app.flows.exportBackup();
    setLast({ where: "backup", message: result.message });
    showNotice(result.message, result.ok ? 2800 : 3600);
  };
  const load = async (event: Event) => {
    const input = event.currentTarget as HTMLInputElement;
    const file = input.files?.[0];
    // Cleared first, so the same file can be picked again.
    input.value = "";
    if (!file) return;
    const result = await app.flows.importBackup(file);
    setLast({ where: "backup", message: result.message });
    showNotice(result.message, result.ok ? 3200 : 4200);
  };
  const reset = async () => {
    if (app.store.get().resetBusy) return;
    const result = await app.flows.resetAccount();
    setLast({ where: "reset", message: result.message });
    showNotice(result.message, result.ok ? 3600 : 4600);
  };

  return (
    <>
      <section class="tavizo-settings-block tavizo-settings-backup" data-testid="settings-backup">
        <h3>{BACKUP_HEADING}</h3>
        <p>{text(BACKUP_TEXT, language)}</p>
        <input ref={picker} type="file" accept={BACKUP_ACCEPT} hidden data-testid="backup-picker" onChange={load} />
        <div class="tavizo-settings-actions">
          <button type="button" data-testid="backup-save" disabled={backupBusy} onClick={() => void save()}>
            {text(backupBusy ? PROCESSING : SAVE_BUTTON, language)}
          </button>
          <button type="button" data-testid="backup-load" disabled={backupBusy} onClick={() => picker.current?.click()}>
            {text(backupBusy ? PROCESSING : LOAD_BUTTON, language)}
          </button>
        </div>
        {last?.where === "backup" && (
          <p class="tavizo-settings-note" role="status" data-testid="settings-notice">
            {last.message}
          </p>
        )}
      </section>
      <section class="tavizo-settings-block tavizo-settings-reset" data-testid="settings-reset">
        <h3>{RESET_HEADING}</h3>
        <p>{text(RESET_TEXT, language)}</p>
        <button type="button" data-testid="reset-account" disabled={resetBusy} onClick={() => void reset()}>
          {text(resetBusy ? RESETTING : RESET_BUTTON, language)}
        </button>
        {last?.where === "reset" && (
          <p class="tavizo-settings-note" role="status" data-testid="settings-notice">
            {last.message}
          </p>
        )}
      </section>
    </>
  );
}
