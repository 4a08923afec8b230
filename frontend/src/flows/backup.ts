// Saving a backup file and loading one. Export and import share one busy flag,
// so neither can start while the other runs.
import { text } from "../lines/shellTexts";
import { normalizeAvatarEmotion } from "../state/emotion";
import { listed } from "../state/messages";
import type { BootstrapPayload } from "../records";
import { browserDownload } from "./download";
import {
  DOWNLOADED,
  EXPORT_BUSY,
  EXPORT_FAILED,
  IMPORT_BUSY,
  IMPORT_FAILED,
  IMPORT_TOO_LARGE,
  IMPORTED,
  SAVE_CANCELED,
  SAVE_TITLE,
  SAVED_TO,
} from "./texts";
import type { FlowDeps, FlowResult } from "./types";

export const BACKUP_FILE_LIMIT = 25_165_824;
export const BACKUP_ACCEPT = ".tavizo,.tvqx,.txt,application/octet-stream,text/plain";

const two = (n: number) => String(n).padStart(2, "0");

/** "tavizo-backup-YYYYMMDD-HHMMSS.tavizo" in local time. */
export function backupFileName(ms: number): string {
  const d = new Date(ms);
  return (
    `tavizo-backup-${String(d.getFullYear()).padStart(4, "0")}${two(d.getMonth() + 1)}${two(d.getDate())}` +
    `-${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}.tavizo`
  );
}

/** A picked file as the import reads it (a File in the page). */
export interface PickedFile {
  size: number;
  text(): Promise<string>;
}

export interface BackupFlows {
  exportBackup(): Promise<FlowResult>;
  importBackup(file: PickedFile): Promise<FlowResult>;
}

export function createBackupFlows(deps: FlowDeps): BackupFlows {
  const { store, bridge, clock, log } = deps;
  const track = deps.track ?? (() => {});
  const language = () => store.get().config.language;
  const download = deps.download ?? browserDownload(clock);

  const setBusy = (backupBusy: boolean) => store.set({ backupBusy });

  return {
    async exportBackup() {
      if (store.get().backupBusy) return { ok: false, message: text(EXPORT_BUSY, language()) };
      setBusy(true);
      try {
        const backup = await bridge.exportLocalBackup();
        if (typeof backup !== "string" || backup.trim() === "") throw new Error("empty backup");
        const fileName = backupFileName(clock.now());
        if (deps.desktop) {
          const chosen = await bridge.saveFileDialog({
            title: text(SAVE_TITLE, language()),
            defaultPath: fileName,
            filters: [{ name: "Tavizo Backup", extensions: ["tavizo"] }],
          });
          const path = Array.isArray(chosen) ? chosen[0] : chosen;
          if (typeof path !== "string" || path === "") return { ok: false, message: text(SAVE_CANCELED, language()) };
          await bridge.writeTextFile(path, backup);
          track("backup_exported", {});
          return { ok: true, message: text(SAVED_TO, language(), { path }) };
        }
        download(fileName, backup);
        track("backup_exported", {});
        return { ok: true, message: text(DOWNLOADED, language()) };
      } catch (error) {
        log.error("Failed to export backup", error);
        track("backup_export_failed", {});
        return { ok: false, message: text(EXPORT_FAILED, language()) };
      } finally {
        setBusy(false);
      }
    },

    async importBackup(file) {
      if (store.get().backupBusy) return { ok: false, message: text(IMPORT_BUSY, language()) };
      if (file.size > BACKUP_FILE_LIMIT) return { ok: false, message: text(IMPORT_TOO_LARGE, language()) };
      setBusy(true);
      try {
        const raw = await file.text();
        const payload: BootstrapPayload = await bridge.importLocalBackup(raw);
        const messages = (Array.isArray(payload.recent_messages) ? payload.recent_messages : []).map((m) => listed(m, true));
        store.set({
          settings: payload.settings,
          config: payload.config,
          profile: payload.profile,
          messages,
          onboarding: payload.onboarding_needed === true,
          composerText: "",
          attachments: [],
        });
        deps.faces.set(normalizeAvatarEmotion(payload.profile?.mood));
        track("backup_imported", { messages: messages.length, days_alive: payload.profile?.days_alive });
        return { ok: true, message: text(IMPORTED, payload.config?.language) };
      } catch (error) {
        log.error("Failed to import backup", error);
        track("backup_import_failed", {});
        return { ok: false, message: text(IMPORT_FAILED, language()) };
      } finally {
        setBusy(false);
      }
    },
  };
}
