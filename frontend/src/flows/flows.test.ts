import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { systemClock } from "../core/clock";
import { sequenceRandom } from "../core/random";
import { createBridge } from "../host/bridge";
import { createFakeHost, type FakeAnswer } from "../../test/fakeHost";
import type { EngineCommands } from "../records";
import { DEFAULT_CONFIG } from "../records";
import { createApp } from "../app/app";
import { bootstrapPayload, memoryStorage, profile } from "../../test/shellKit";
import { BACKUP_FILE_LIMIT, backupFileName, createBackupFlows } from "./backup";
import { browserDownload, REVOKE_AFTER_MS } from "./download";
import { INSTALLING_KEY, LAST_CHECK_KEY, UPDATE_PERIOD_MS } from "./update";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-02T10:00:00.000Z"));
});
afterEach(() => vi.useRealTimers());

interface Setup {
  answers?: Record<string, FakeAnswer>;
  storage?: ReturnType<typeof memoryStorage>;
  confirm?: boolean;
  desktop?: boolean;
  signedIn?: boolean;
  cloudReset?: () => Promise<{ ok: boolean; code?: string | null }>;
  language?: "en" | "id";
}

function setup(opts: Setup = {}) {
  const host = createFakeHost({
    "plugin:app|version": "0.1.10",
    "plugin:autostart|is_enabled": false,
    "plugin:updater|check": null,
    bootstrap_voxa: bootstrapPayload({ config: { ...DEFAULT_CONFIG, onboarding_completed: true, language: opts.language ?? "en" } }),
    ...opts.answers,
  });
  const events: Array<[string, Record<string, unknown> | undefined]> = [];
  const errors: unknown[][] = [];
  const downloads: Array<[string, string]> = [];
  const confirms: string[] = [];
  const sounds: string[] = [];
  const cloudCalls: string[] = [];
  const storage = opts.storage ?? memoryStorage();
  const desktop = opts.desktop ?? true;
  const bridge = createBridge({ host: () => (desktop ? host : null), engine: () => ({}) as EngineCommands });
  const shell = createApp({
    bridge,
    clock: systemClock,
    random: sequenceRandom([0.99]),
    desktop,
    online: true,
    log: { error: (...a: unknown[]) => void errors.push(a), warn() {} },
    updaterStorage: storage,
    track: (name, props) => void events.push([name, props]),
    confirm: (m) => (confirms.push(m), opts.confirm ?? true),
    download: (name, t) => void downloads.push([name, t]),
    sounds: { play: (n) => void sounds.push(n), playEmotion() {} },
    cloudAccount:
      opts.signedIn === undefined
        ? null
        : {
            signedIn: () => opts.signedIn === true,
            reset: () => (cloudCalls.push("reset"), opts.cloudReset ? opts.cloudReset() : Promise.resolve({ ok: true })),
            afterLocalReset: () => void cloudCalls.push("after"),
          },
  });
  const cmds = () => host.calls.map((c) => c.cmd);
  return { shell, host, events, errors, downloads, confirms, sounds, storage, cmds, cloudCalls };
}

const file = (content: string, size = content.length) => {
  let reads = 0;
  return {
    size,
    text: async () => (reads++, content),
    reads: () => reads,
  };
};

describe("export", () => {
  it("names the file by the local date and time", () => {
    const at = new Date(2026, 0, 5, 7, 8, 9).getTime();
    expect(backupFileName(at)).toBe("tavizo-backup-20260105-070809.tavizo");
  });

  it("saves through the dialog and the file write, once for a double click", async () => {
    const { shell, host, events } = setup({
      answers: {
        export_local_backup: "TAVIZO_BACKUP::abc",
        "plugin:dialog|save": "/home/me/b.tavizo",
        "plugin:fs|write_text_file": null,
      },
    });
    await shell.start();
    const first = shell.flows.exportBackup();
    const second = await shell.flows.exportBackup();
    expect(second).toEqual({ ok: false, message: "Backup is still in progress." });
    expect(await first).toEqual({ ok: true, message: "Backup saved successfully to:\n/home/me/b.tavizo" });
    const dialog = host.calls.find((c) => c.cmd === "plugin:dialog|save")!;
    expect(dialog.args).toEqual({
      title: "Save Tavizo Backup",
      defaultPath: backupFileName(Date.now()),
      filters: [{ name: "Tavizo Backup", extensions: ["tavizo"] }],
    });
    expect(host.calls.filter((c) => c.cmd === "export_local_backup")).toHaveLength(1);
    expect(host.calls.find((c) => c.cmd === "plugin:fs|write_text_file")!.args).toEqual({ path: "/home/me/b.tavizo", contents: "TAVIZO_BACKUP::abc" });
    expect(events).toEqual([["backup_exported", {}]]);
    expect(shell.store.get().backupBusy).toBe(false);
    shell.stop();
  });

  it.each([
    ["a cancelled dialog", { "plugin:dialog|save": null }, "Backup save was canceled.", []],
    ["a list takes its first path", { "plugin:dialog|save": ["/a.tavizo", "/b.tavizo"] }, "Backup saved successfully to:\n/a.tavizo", ["backup_exported"]],
    ["an empty backup", { export_local_backup: "  " }, "Failed to save backup. Please try again.", ["backup_export_failed"]],
    ["a failed write", { "plugin:fs|write_text_file": () => Promise.reject("disk full") }, "Failed to save backup. Please try again.", ["backup_export_failed"]],
  ] as const)("%s", async (_name, answers, message, tracked) => {
    const { shell, events, errors } = setup({
      answers: { export_local_backup: "TAVIZO_BACKUP::x", "plugin:dialog|save": "/x.tavizo", "plugin:fs|write_text_file": null, ...answers },
    });
    await shell.start();
    const result = await shell.flows.exportBackup();
    expect(result.message).toBe(message);
    expect(events.map((e) => e[0])).toEqual(tracked);
    if (tracked[0] === "backup_export_failed") expect(errors.some((e) => e[0] === "Failed to export backup")).toBe(true);
    shell.stop();
  });

  it("outside the shell it hands the text to a browser download", async () => {
    const { shell, downloads } = setup({ desktop: false, language: "id" });
    const flows = createBackupFlows({
      store: shell.store,
      bridge: { exportLocalBackup: async () => "TAVIZO_BACKUP::web" } as never,
      clock: systemClock,
      desktop: false,
      log: { error() {} },
      faces: { set() {} },
      bubble: { show() {}, hide() {} },
      download: (n, t) => void downloads.push([n, t]),
    });
    const result = await flows.exportBackup();
    expect(result).toEqual({ ok: true, message: "Backup berhasil diunduh. Pilih folder tujuan di prompt browser/device kamu." });
    expect(downloads).toEqual([[backupFileName(Date.now()), "TAVIZO_BACKUP::web"]]);
  });

  it("releases the download's address about a second after the click", () => {
    const clicks: string[] = [];
    const revoked: string[] = [];
    const body = { appendChild: vi.fn() };
    const link = { href: "", download: "", style: {} as Record<string, string>, click: () => clicks.push(link.download), remove: vi.fn() };
    const doc = { createElement: () => link, body } as unknown as Document;
    const download = browserDownload(systemClock, () => doc, () => ({ createObjectURL: () => "blob:1", revokeObjectURL: (u: string) => void revoked.push(u) }));
    download("tavizo-backup.tavizo", "TAVIZO_BACKUP::x");
    expect(clicks).toEqual(["tavizo-backup.tavizo"]);
    expect(link.remove).toHaveBeenCalled();
    expect(revoked).toEqual([]);
    vi.advanceTimersByTime(REVOKE_AFTER_MS - 1);
    expect(revoked).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(revoked).toEqual(["blob:1"]);
  });
});

describe("import", () => {
  const imported = (onboarded: boolean, language: "en" | "id" = "en") =>
    bootstrapPayload({
      config: { ...DEFAULT_CONFIG, onboarding_completed: onboarded, language },
      profile: profile({ mood: "proud", days_alive: 9 }),
      recent_messages: [{ id: 1, role: "user", content: "hi", emotion: "idle", created_at: "" }],
      onboarding_needed: !onboarded,
    });

  it("reads a file of exactly 24 MiB and refuses one byte more without reading it", async () => {
    const { shell, host } = setup({ answers: { import_local_backup: imported(true) } });
    await shell.start();
    const big = file("x", BACKUP_FILE_LIMIT + 1);
    expect(await shell.flows.importBackup(big)).toEqual({ ok: false, message: "Backup file is too large (max 24 MB)." });
    expect(big.reads()).toBe(0);
    const exact = file("TAVIZO_BACKUP::ok", BACKUP_FILE_LIMIT);
    expect((await shell.flows.importBackup(exact)).ok).toBe(true);
    expect(host.calls.find((c) => c.cmd === "import_local_backup")!.args).toEqual({ rawBackup: "TAVIZO_BACKUP::ok" });
    shell.stop();
  });

  it.each([
    [true, false, "Backup loaded successfully. Progress and memory have been restored."],
    [false, true, "Backup berhasil dimuat. Progress dan memori sudah dipulihkan."],
  ] as const)("an import whose onboarding is %s leaves onboarding %s", async (onboarded, onboarding, message) => {
    const { shell, events } = setup({ answers: { import_local_backup: imported(onboarded, onboarded ? "en" : "id") } });
    await shell.start();
    shell.store.set({ composerText: "draft" });
    const result = await shell.flows.importBackup(file("TAVIZO_BACKUP::x"));
    expect(result).toEqual({ ok: true, message });
    const s = shell.store.get();
    expect(s.onboarding).toBe(onboarding);
    expect(s.messages.map((m) => m.content)).toEqual(["hi"]);
    expect(s.composerText).toBe("");
    expect(s.emotion).toBe("proud");
    expect(events).toEqual([["backup_imported", { messages: 1, days_alive: 9 }]]);
    shell.stop();
  });

  it("a refused backup shows the generic text, not the back end's, and changes nothing", async () => {
    const { shell, events, errors } = setup({ answers: { import_local_backup: () => Promise.reject("backup checksum mismatch") } });
    await shell.start();
    const before = shell.store.get().messages;
    const result = await shell.flows.importBackup(file("junk"));
    expect(result).toEqual({ ok: false, message: "Failed to load backup. Please make sure this is a valid Tavizo backup file." });
    expect(shell.store.get().messages).toBe(before);
    expect(events).toEqual([["backup_import_failed", {}]]);
    expect(errors.some((e) => e[0] === "Failed to import backup")).toBe(true);
    shell.stop();
  });
});

describe("reset", () => {
  const newborn = bootstrapPayload({ config: { ...DEFAULT_CONFIG, onboarding_completed: false, language: "en" }, onboarding_needed: true });

  it("a declined confirmation changes nothing and sends nothing", async () => {
    const { shell, cmds, events, confirms } = setup({ confirm: false, answers: { reset_local_account: newborn } });
    await shell.start();
    expect(await shell.flows.resetAccount()).toEqual({ ok: false, message: "Account reset canceled." });
    expect(confirms).toEqual(["Reset account will delete this account local and cloud data. Continue?"]);
    expect(cmds()).not.toContain("reset_local_account");
    expect(events).toEqual([]);
    shell.stop();
  });

  it("shows onboarding again with the shell's start-at-login state", async () => {
    const { shell, events, cloudCalls } = setup({
      signedIn: true,
      answers: { reset_local_account: newborn, "plugin:autostart|is_enabled": true },
    });
    await shell.start();
    shell.store.set({ panelOpen: true, alwaysOnMic: true, composerText: "x", bubbleText: "hello" });
    const result = await shell.flows.resetAccount();
    expect(result).toEqual({ ok: true, message: "Account reset complete. Let us start again from onboarding." });
    const s = shell.store.get();
    expect(s.onboarding).toBe(true);
    expect(s.panelOpen).toBe(false);
    expect(s.alwaysOnMic).toBe(false);
    expect(s.composerText).toBe("");
    expect(s.bubbleText).toBeNull();
    expect(s.config.auto_start).toBe(true);
    expect(s.resetBusy).toBe(false);
    expect(cloudCalls).toEqual(["reset", "after"]);
    expect(events).toEqual([["account_reset_success", {}]]);
    shell.stop();
  });

  it("a failed cloud reset keeps the local data", async () => {
    const { shell, cmds, events } = setup({
      signedIn: true,
      cloudReset: async () => ({ ok: false, code: null }),
      answers: { reset_local_account: newborn },
    });
    await shell.start();
    expect(await shell.flows.resetAccount()).toEqual({ ok: false, message: "Failed to reset cloud data. Please try again shortly." });
    expect(cmds()).not.toContain("reset_local_account");
    expect(events).toEqual([["account_reset_failed", { stage: "cloud", code: "unknown" }]]);
    shell.stop();
  });

  it("a failed local reset reports its text and event", async () => {
    const { shell, events } = setup({ answers: { reset_local_account: () => Promise.reject("database is locked") } });
    await shell.start();
    expect(await shell.flows.resetAccount()).toEqual({ ok: false, message: "Failed to reset account. Please try again shortly." });
    expect(events).toEqual([["account_reset_failed", { stage: "local" }]]);
    expect(shell.store.get().onboarding).toBe(false);
    shell.stop();
  });
});

describe("update", () => {
  const checks = (cmds: () => string[]) => cmds().filter((c) => c === "plugin:updater|check").length;

  it.each([
    [29, 0],
    [31, 1],
  ])("a last check %i minutes old gives %i checks at start", async (minutes, expected) => {
    const storage = memoryStorage({ [LAST_CHECK_KEY]: String(Date.now() - minutes * 60_000) });
    const { shell, cmds } = setup({ storage });
    await shell.start();
    await vi.advanceTimersByTimeAsync(10);
    expect(checks(cmds)).toBe(expected);
    await vi.advanceTimersByTimeAsync(UPDATE_PERIOD_MS);
    expect(checks(cmds)).toBe(expected + 1);
    expect(Number(storage.getItem(LAST_CHECK_KEY))).toBe(Date.now() - 10);
    shell.stop();
  }, 60_000);

  it("does not check while onboarding shows or outside the shell", async () => {
    const onboarding = setup({ answers: { bootstrap_voxa: bootstrapPayload({ onboarding_needed: true }) } });
    await onboarding.shell.start();
    await vi.advanceTimersByTimeAsync(UPDATE_PERIOD_MS * 2);
    expect(checks(onboarding.cmds)).toBe(0);
    // Onboarding done: the schedule starts.
    onboarding.shell.store.set({ onboarding: false });
    await vi.advanceTimersByTimeAsync(10);
    expect(checks(onboarding.cmds)).toBe(1);
    onboarding.shell.stop();
    const web = setup({ desktop: false });
    expect(await web.shell.flows.checkForUpdate()).toBeUndefined();
    expect(web.host.calls).toEqual([]);
  }, 60_000);

  it("a manual check without an update names the version; a scheduled one stays silent", async () => {
    const { shell } = setup();
    await shell.start();
    await vi.advanceTimersByTimeAsync(10);
    expect(shell.store.get().appUpdateNotice).toBeNull();
    expect(shell.store.get().appLatestVersion).toBe("0.1.10");
    await shell.flows.checkForUpdate();
    expect(shell.store.get().appUpdateNotice).toBe("You are already on the latest version (0.1.10).");
    shell.stop();
  });

  it("installs what it finds and restarts, with its notices, bubbles and sound", async () => {
    const { shell, cmds, storage, sounds } = setup({
      answers: {
        "plugin:updater|check": { version: "0.2.0", currentVersion: "0.1.10" },
        "plugin:updater|download_and_install": () => {
          expect(storage.getItem(INSTALLING_KEY)).toBe("0.2.0");
          return null;
        },
        "plugin:process|restart": null,
      },
    });
    await shell.start();
    await vi.advanceTimersByTimeAsync(10);
    const called = cmds();
    expect(called.indexOf("plugin:updater|download_and_install")).toBeLessThan(called.indexOf("plugin:process|restart"));
    expect(storage.getItem(INSTALLING_KEY)).toBeNull();
    expect(shell.store.get().appLatestVersion).toBe("0.2.0");
    expect(shell.store.get().appUpdateNotice).toBe("Update 0.2.0 installed. App will restart automatically.");
    expect(shell.store.get().bubbleText).toBe("Update installed. Tavizo will restart now.");
    expect(sounds).toContain("receive");
    shell.stop();
  });

  it("the installing version is tried once in a run, then skipped without a notice", async () => {
    const storage = memoryStorage({ [INSTALLING_KEY]: "0.2.0" });
    let installs = 0;
    const { shell } = setup({
      storage,
      answers: {
        "plugin:updater|check": { version: "0.2.0" },
        "plugin:updater|download_and_install": () => {
          installs += 1;
          return new Promise(() => {}); // the installer took over and never answers
        },
      },
    });
    await shell.start();
    await vi.advanceTimersByTimeAsync(10);
    expect(installs).toBe(1);
    expect(storage.getItem(INSTALLING_KEY)).toBe("0.2.0");
    shell.stop();

    // The next run of the same program, an hour later: one more attempt is allowed.
    vi.setSystemTime(Date.now() + 3_600_000);
    const next = setup({
      storage,
      answers: { "plugin:updater|check": { version: "0.2.0" }, "plugin:updater|download_and_install": () => (installs++, new Promise(() => {})) },
    });
    await next.shell.start();
    await vi.advanceTimersByTimeAsync(10);
    expect(installs).toBe(2);
    next.shell.stop();
  });

  it("a version found again in the same run after its attempt is neither installed nor announced", async () => {
    const storage = memoryStorage();
    let installs = 0;
    let finish: () => void = () => {};
    const { shell } = setup({
      storage,
      answers: {
        "plugin:updater|check": { version: "0.3.0" },
        "plugin:updater|download_and_install": () => (installs++, new Promise<null>((r) => (finish = () => r(null)))),
        "plugin:process|restart": null,
      },
    });
    await shell.start();
    await vi.advanceTimersByTimeAsync(10);
    // The install returned but the key was kept (as an installer that ends the program leaves it).
    storage.setItem(INSTALLING_KEY, "0.3.0");
    shell.store.set({ appUpdateNotice: null });
    await shell.flows.checkForUpdate(); // the first check still runs: this one does nothing
    finish();
    await vi.advanceTimersByTimeAsync(10);
    storage.setItem(INSTALLING_KEY, "0.3.0");
    shell.store.set({ appUpdateNotice: null });
    await shell.flows.checkForUpdate();
    expect(installs).toBe(1);
    expect(shell.store.get().appUpdateNotice).toBe("Checking for latest update...");
    shell.stop();
  });

  it("the stored version is dropped at start once it is the one running", async () => {
    const storage = memoryStorage({ [INSTALLING_KEY]: "0.1.10", [LAST_CHECK_KEY]: String(Date.now()) });
    const { shell } = setup({ storage });
    await shell.start();
    await vi.advanceTimersByTimeAsync(10);
    expect(storage.getItem(INSTALLING_KEY)).toBeNull();
    shell.stop();
  });

  it("a failure shows its notice and removes the installing version", async () => {
    const { shell, storage, errors } = setup({
      answers: {
        "plugin:updater|check": { version: "0.2.0" },
        "plugin:updater|download_and_install": () => Promise.reject("the update's signature does not match its file"),
      },
    });
    await shell.start();
    await vi.advanceTimersByTimeAsync(10);
    expect(shell.store.get().appUpdateNotice).toBe("Failed to check update. Please try again shortly.");
    expect(storage.getItem(INSTALLING_KEY)).toBeNull();
    expect(errors.some((e) => e[0] === "Failed to check/install updater")).toBe(true);
    expect(shell.store.get().appUpdateChecking).toBe(false);
    shell.stop();
  });
});
