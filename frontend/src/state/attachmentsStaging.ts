// The staged attachments of the shell: adding a batch of files with its
// notes in the speech bubble, removing one, and the busy flag that keeps a
// second batch (button or drop) from starting while one is being read.
import type { Clock } from "../core/clock";
import type { Random } from "../core/random";
import { text } from "../lines/shellTexts";
import type { Bubble } from "./bubble";
import { MAX_ATTACHMENTS, TOO_MANY_NOW, readyLine, stageFiles, type AttachmentReaders, type FileLike } from "./attachments";
import type { ShellState } from "./shellState";
import type { Store } from "./store";

export interface StagingDeps<F extends FileLike> {
  store: Store<ShellState>;
  clock: Clock;
  random: Random;
  bubble: Bubble;
  readers: AttachmentReaders<F>;
  mounted(): boolean;
  log: Pick<Console, "error">;
}

export function createAttachmentStaging<F extends FileLike>(deps: StagingDeps<F>) {
  const { store, bubble } = deps;
  return {
    async addAttachments(files: readonly F[]): Promise<void> {
      const s = store.get();
      if (files.length === 0 || s.chatPending || s.onboarding || s.attachmentsBusy) return;
      const language = s.config.language;
      if (MAX_ATTACHMENTS - s.attachments.length <= 0) {
        bubble.show(text(TOO_MANY_NOW, language, { max: MAX_ATTACHMENTS }), 3200);
        return;
      }
      store.set({ attachmentsBusy: true });
      try {
        const result = await stageFiles(files, s.attachments, deps.readers, {
          language,
          now: () => deps.clock.now(),
          random: deps.random,
        });
        if (!deps.mounted()) return;
        // A reset (or an import) that reopened onboarding meanwhile: these files belonged to the old state.
        if (store.get().onboarding) return;
        if (result.added.length > 0) {
          store.set((st) => ({ attachments: [...st.attachments, ...result.added].slice(0, MAX_ATTACHMENTS) }));
          bubble.show(readyLine(result.added, language), 5200);
        }
        if (result.notes.length > 0) bubble.show(result.notes[0] as string, 4400);
      } catch (error) {
        deps.log.error("Failed to add attachments", error);
      } finally {
        if (deps.mounted()) store.set({ attachmentsBusy: false });
      }
    },
    removeAttachment(id: string): void {
      store.set((s) => ({ attachments: s.attachments.filter((a) => a.id !== id) }));
    },
  };
}
