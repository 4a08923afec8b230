import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { chatMessage, bootstrapPayload, desktopShell } from "../../test/shellKit";
import { DEFAULT_CONFIG, type EngineCommands } from "../records";
import { createBridge } from "../host/bridge";
import type { FakeHost } from "../../test/fakeHost";
import { checkAccount, fitCard, onboardingTexts, submission, type OnboardingForm } from "./onboardingForm";
import { completeOnboardingFlow, type OnboardingStatus } from "./onboarding";
import { ONBOARDING_KEYS, ONBOARDING_TEXTS } from "./onboardingTexts";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-02T10:00:00.000Z"));
});
afterEach(() => vi.useRealTimers());

const form = (over: Partial<OnboardingForm> = {}): OnboardingForm => ({
  language: "en",
  authMode: "register",
  username: "ruvo_neon",
  password: "12345678",
  confirmPassword: "12345678",
  displayName: "",
  about: "",
  nickname: "Tavizo",
  muted: false,
  soundEffects: true,
  voice: "robot_f1",
  personality: "balance",
  talkStyle: "casual",
  ...over,
});

describe("texts", () => {
  it("both languages have all 64 keys, none empty", () => {
    expect(ONBOARDING_KEYS).toHaveLength(64);
    for (const lang of ["id", "en"] as const) for (const k of ONBOARDING_KEYS) expect(ONBOARDING_TEXTS[lang][k]).not.toBe("");
  });

  it.each([
    ["Pipu", "Tavizo", "Welcome to Pipu", "Pipu Account (cross-device)"],
    ["   ", "Nuvi", "Welcome to Nuvi", "Nuvi Account (cross-device)"],
    ["", " ", "Welcome to Tavizo", "Tavizo Account (cross-device)"],
  ])("nickname %j (default %j) names the product", (nickname, fallback, title, account) => {
    const t = onboardingTexts("en", nickname, fallback);
    expect([t.title, t.accountTitle]).toEqual([title, account]);
  });

  it("any language other than en reads in Indonesian", () => {
    expect(onboardingTexts("EN", "Pipu", "Tavizo").action).toBe("Lahirkan Pipu");
    expect(onboardingTexts("en", "Pipu", "Tavizo").action).toBe("Bring Pipu to Life");
  });
});

describe("checks and the submitted record", () => {
  it.each([
    ["a two-character username", { username: "ab" }, "Username must be 3-24 chars and only use letters, numbers, dot, or underscore."],
    ["a username with a dash", { username: "ru-vo" }, "Username must be 3-24 chars and only use letters, numbers, dot, or underscore."],
    ["a short password", { password: "1234567", confirmPassword: "1234567" }, "Password must be at least 8 characters."],
    ["a mismatched confirmation", { confirmPassword: "87654321" }, "Password confirmation does not match."],
    ["a mismatched confirmation in login mode", { authMode: "login" as const, confirmPassword: "x" }, null],
    ["capitals in the username", { username: "  Ruvo.Neon " }, null],
    ["Indonesian texts", { language: "id" as const, password: "1", confirmPassword: "1" }, "Password minimal 8 karakter."],
  ])("%s", (_, over, error) => {
    expect(checkAccount(form(over), true)).toBe(error);
  });

  it("without a required account the fields are not checked", () => {
    expect(checkAccount(form({ username: "", password: "" }), false)).toBeNull();
  });

  it("trims names, lower-cases the username and names a blank companion Tavizo", () => {
    const record = submission(form({ username: " Ruvo.Neon ", displayName: " Kak ", about: " founder \n", nickname: "   ", password: " pass word " }));
    expect(record).toMatchObject({ user_name: "Kak", user_about: "founder", kesto_name: "Tavizo", account_username: "ruvo.neon", account_password: " pass word " });
  });
});

describe("card fit", () => {
  it.each([
    ["a small window", { x: 8, y: 8, width: 560, height: 760 }, 500, 400, true, { x: 8, y: 8, width: 484, height: 460 }],
    ["a large window, centred", { x: 8, y: 8, width: 560, height: 760 }, 1200, 900, true, { x: 320, y: 70, width: 560, height: 760 }],
    ["a moved card past the right edge", { x: 900, y: 300, width: 560, height: 760 }, 1200, 900, false, { x: 632, y: 132, width: 560, height: 760 }],
    ["a card grown past the window", { x: 8, y: 8, width: 2000, height: 2000 }, 694, 560, false, { x: 8, y: 8, width: 678, height: 544 }],
    ["a card shrunk below its minimum", { x: 20, y: 20, width: 100, height: 100 }, 694, 560, false, { x: 20, y: 20, width: 360, height: 460 }],
  ])("%s", (_, rect, w, h, centre, fitted) => {
    expect(fitCard(rect, w, h, centre)).toEqual(fitted);
  });
});

describe("completion", () => {
  const record = submission(form({ nickname: "Pipu", language: "en" }));

  it("stores the choices, leaves onboarding and shows the birth line", async () => {
    const first = chatMessage({ content: "Hi, I'm here!", emotion: "Excited" });
    const { shell, host } = desktopShell({
      bootstrap_voxa: bootstrapPayload({ onboarding_needed: true }),
      complete_onboarding: () => bootstrapPayload({ config: { ...DEFAULT_CONFIG, kesto_name: "Pipu", language: "en", onboarding_completed: true }, recent_messages: [first] }),
    });
    await shell.start();
    expect(shell.store.get().onboarding).toBe(true);
    const statuses: OnboardingStatus[] = [];
    const played: string[] = [];
    await completeOnboardingFlow({ page: shell, bridge: createBridgeOf(host), sounds: { play: (n) => void played.push(n), playEmotion() {} }, log: { error() {} } }, record, (s) => void statuses.push(s));
    const call = host.calls.find((c) => c.cmd === "complete_onboarding")!;
    expect(call.args).toMatchObject({ language: "en", kestoName: "Pipu", autoStart: false, micInputDeviceId: null, outputVolume: 1, speechRate: 1 });
    const s = shell.store.get();
    expect(s.onboarding).toBe(false);
    expect(s.config.onboarding_completed).toBe(true);
    expect(s.messages.map((m) => m.emotion)).toEqual(["excited"]);
    expect(s.bubbleText).toBe("Pipu is officially born and ready to be with you today.");
    expect(played).toContain("receive");
    expect(statuses.at(-1)).toEqual({ submitting: false, error: null, notice: null });
    shell.stop();
  });

  it("a failed completion keeps the form open with the failure text", async () => {
    const { shell, host } = desktopShell({
      bootstrap_voxa: bootstrapPayload({ onboarding_needed: true }),
      complete_onboarding: () => Promise.reject("failed to lock local database"),
    });
    await shell.start();
    const statuses: OnboardingStatus[] = [];
    await completeOnboardingFlow({ page: shell, bridge: createBridgeOf(host), sounds: null, log: { error() {} } }, { ...record, language: "id" }, (st) => void statuses.push(st));
    expect(shell.store.get().onboarding).toBe(true);
    expect(statuses.at(-1)).toEqual({ submitting: false, error: "Gagal menyelesaikan onboarding. Coba lagi sebentar.", notice: null });
    shell.stop();
  });
});

function createBridgeOf(host: FakeHost) {
  return createBridge({ host: () => host, engine: () => ({}) as EngineCommands });
}
