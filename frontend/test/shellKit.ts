// Builders shared by the state tests.
import { systemClock } from "../src/core/clock";
import { sequenceRandom } from "../src/core/random";
import { createBridge, type Bridge } from "../src/host/bridge";
import { createFakeHost, type FakeAnswer, type FakeHost } from "./fakeHost";
import type { BootstrapPayload, ChatMessage, EngineCommands, VoxaProfile } from "../src/records";
import { DEFAULT_CONFIG } from "../src/records";
import { createApp, type App, type AppDeps } from "../src/app/app";

export function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k: string) => (data.has(k) ? data.get(k)! : null),
    setItem: (k: string, v: string) => void data.set(k, String(v)),
    removeItem: (k: string) => void data.delete(k),
  };
}

export function profile(over: Partial<VoxaProfile> = {}): VoxaProfile {
  const iso = new Date(systemClock.now()).toISOString();
  return {
    created_at: iso,
    days_alive: 1,
    bond_level: 10,
    level: 1,
    level_xp: 0,
    level_xp_required: 120,
    conversation_count: 0,
    active_days: 1,
    last_seen_at: iso,
    milestone_data: [],
    mood: "idle",
    hunger: 80,
    energy: 80,
    growth_stage: "newborn",
    last_nudge_at: "",
    activity_state: "idle",
    activity_until: "",
    feed_cooldown_until: "",
    rest_cooldown_until: "",
    wake_pending: false,
    last_hunger_at: iso,
    last_energy_at: iso,
    active_session_started_at: iso,
    last_level_decay_at: iso,
    last_wellness_nudge_at: "",
    ...over,
  };
}

let nextMessageId = 1;
export function chatMessage(over: Partial<ChatMessage> = {}): ChatMessage {
  return { id: nextMessageId++, role: "assistant", content: "hello", emotion: "happy", created_at: new Date(0).toISOString(), ...over };
}

export function bootstrapPayload(over: Partial<BootstrapPayload> = {}): BootstrapPayload {
  return {
    settings: { position_x: 80, position_y: 80, width: 240, height: 240, always_on_top: true, scale: 1, opacity: 1, updated_at: "" },
    config: { ...DEFAULT_CONFIG, onboarding_completed: true },
    profile: profile(),
    recent_messages: [],
    onboarding_needed: false,
    ...over,
  };
}

/** The page inside a fake desktop host; `deps` adds or replaces the shell's other dependencies. */
export function desktopShell(
  answers: Record<string, FakeAnswer>,
  opts: { online?: boolean; random?: number[]; deps?: Partial<Omit<AppDeps, "bridge">> } = {},
): { shell: App; host: FakeHost; bridge: Bridge; errors: unknown[][] } {
  const host = createFakeHost({ "plugin:app|version": "1.0.0", "plugin:autostart|is_enabled": false, ...answers });
  const errors: unknown[][] = [];
  const log = { error: (...a: unknown[]) => void errors.push(a), warn: (...a: unknown[]) => void errors.push(a) };
  const bridge = createBridge({ host: () => host, engine: () => ({}) as EngineCommands });
  const shell = createApp({ bridge, clock: systemClock, random: sequenceRandom(opts.random ?? [0.99]), desktop: true, online: opts.online ?? true, log, ...opts.deps });
  return { shell, host, bridge, errors };
}
