// Resetting the account: the cloud account first (when signed in), then the
// local store; the page then starts again from onboarding.
import { text } from "../lines/shellTexts";
import { listed } from "../state/messages";
import { RESET_BUSY, RESET_CANCELED, RESET_CLOUD_FAILED, RESET_CONFIRM, RESET_DONE, RESET_FAILED } from "./texts";
import type { FlowDeps, FlowResult } from "./types";

export function createResetFlow(deps: FlowDeps): () => Promise<FlowResult> {
  const { store, bridge, log } = deps;
  const track = deps.track ?? (() => {});
  const confirm = deps.confirm ?? ((message: string) => window.confirm(message));
  const language = () => store.get().config.language;

  return async () => {
    const s = store.get();
    if (s.resetBusy || s.booting) return { ok: false, message: text(RESET_BUSY, language()) };
    if (!confirm(text(RESET_CONFIRM, language()))) return { ok: false, message: text(RESET_CANCELED, language()) };
    store.set({ resetBusy: true });
    try {
      const cloud = deps.cloud;
      if (cloud && cloud.signedIn()) {
        let result: { ok: boolean; code?: string | null };
        try {
          result = await cloud.reset();
        } catch {
          result = { ok: false, code: null };
        }
        if (!result.ok) {
          track("account_reset_failed", { stage: "cloud", code: result.code || "unknown" });
          return { ok: false, message: text(RESET_CLOUD_FAILED, language()) };
        }
      }
      try {
        const payload = await bridge.resetLocalAccount();
        const autoStart = deps.desktop ? await bridge.readAutostartEnabled() : false;
        const config = { ...payload.config, auto_start: autoStart };
        const messages = (Array.isArray(payload.recent_messages) ? payload.recent_messages : []).map((m) => listed(m, true));
        store.set({
          settings: payload.settings,
          config,
          profile: payload.profile,
          messages,
          onboarding: true,
          panelOpen: false,
          composerText: "",
          attachments: [],
          alwaysOnMic: false,
          statusChip: null,
          // What the cloud told the old account is not the new one's.
          featureFlags: null,
          patchNotes: [],
          leaderboard: [],
        });
        deps.faces.set("idle");
        deps.bubble.hide();
        deps.chip?.clear();
        cloud?.afterLocalReset();
        track("account_reset_success", {});
        return { ok: true, message: text(RESET_DONE, config.language) };
      } catch (error) {
        log.error("Failed to reset account", error);
        track("account_reset_failed", { stage: "local" });
        return { ok: false, message: text(RESET_FAILED, language()) };
      }
    } finally {
      store.set({ resetBusy: false });
    }
  };
}
