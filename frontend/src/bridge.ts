import { shellHost, type DesktopHost } from "./host";

// The records this first page reads; the full interface extends them.
export interface AppConfig {
  language: string;
  kesto_name: string;
  onboarding_completed: boolean;
  [key: string]: unknown;
}

export interface BootstrapPayload {
  settings: Record<string, unknown>;
  config: AppConfig;
  profile: Record<string, unknown>;
  recent_messages: unknown[];
  onboarding_needed: boolean;
}

/** What the page shows when there is no back end (an ordinary browser). */
export function browserBootstrap(): BootstrapPayload {
  return {
    settings: {},
    config: { language: "id", kesto_name: "Tavizo", onboarding_completed: false },
    profile: {},
    recent_messages: [],
    onboarding_needed: true,
  };
}

export async function bootstrapVoxa(host: DesktopHost | null = shellHost()): Promise<BootstrapPayload> {
  if (!host) return browserBootstrap();
  return (await host.invoke("bootstrap_voxa", {})) as BootstrapPayload;
}

/** The name the companion goes by; the stored name wins when it is not blank. */
export function companionName(payload: BootstrapPayload): string {
  const name = payload.config?.kesto_name;
  return typeof name === "string" && name.trim() !== "" ? name.trim() : "Tavizo";
}

export const VOICE_SHORTCUT_PRESSED = "kesto://voice-shortcut-pressed";
export const VOICE_SHORTCUT_RELEASED = "kesto://voice-shortcut-released";

/**
 * Subscribes to both voice-shortcut events; resolves with one function that
 * drops both subscriptions. A listener that cannot be bound is logged and the
 * page runs without it.
 */
export async function listenVoiceShortcut(
  host: DesktopHost | null,
  onPressed: () => void,
  onReleased: () => void,
): Promise<() => void> {
  if (!host) return () => {};
  const unlisteners: Array<() => void> = [];
  try {
    unlisteners.push(await host.listen(VOICE_SHORTCUT_PRESSED, onPressed));
  } catch {
    console.error("Failed to bind voice shortcut pressed listener");
  }
  try {
    unlisteners.push(await host.listen(VOICE_SHORTCUT_RELEASED, onReleased));
  } catch {
    console.error("Failed to bind voice shortcut released listener");
  }
  return () => unlisteners.forEach((unlisten) => unlisten());
}
