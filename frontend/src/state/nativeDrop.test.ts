import { afterEach, describe, expect, it, vi } from "vitest";
import { NATIVE_DROP_UNREADABLE } from "./attachments";
import { DRAG_DROP_EVENT } from "./nativeDrop";
import { bootstrapPayload, desktopShell, memoryStorage } from "../../test/shellKit";
import { simulatedWindow } from "../../test/windowKit";

afterEach(() => vi.useRealTimers());

const files: Record<string, string> = {
  "/home/user/notes.txt": "Buy milk and bread",
  "/home/user/empty.txt": "",
};
const base64 = (text: string) => btoa(String.fromCharCode(...new TextEncoder().encode(text)));

async function shellWithPanel(panelOpen = true) {
  const sim = simulatedWindow();
  const { shell, host, errors } = desktopShell(
    {
      bootstrap_voxa: bootstrapPayload(),
      ...sim.answers,
      "plugin:fs|read_file": (args: Record<string, unknown>) => {
        const body = files[String(args.path)];
        if (body === undefined) return Promise.reject(`forbidden path: ${String(args.path)}`);
        return base64(body);
      },
    },
    { deps: { storage: memoryStorage() } },
  );
  await shell.start();
  await shell.window.settled();
  if (panelOpen) shell.window.setPanelOpen(true);
  return { shell, host, errors };
}

const settle = async (shell: Awaited<ReturnType<typeof shellWithPanel>>["shell"]) => {
  await vi.waitFor(() => expect(shell.store.get().attachmentsBusy).toBe(false));
  for (let i = 0; i < 20; i++) await Promise.resolve();
};

describe("files dropped from a file manager", () => {
  it.each([
    ["a readable file becomes an attachment", ["file:///home/user/notes.txt"], true, ["notes.txt"], false],
    ["a plain path and its file URL are one file", ["/home/user/notes.txt", "file:///home/user/notes.txt"], true, ["notes.txt"], false],
    ["unreadable and empty files give the drop line", ["/home/user/secret.txt", "/home/user/empty.txt"], true, [], true],
    ["with the panel closed nothing is read", ["/home/user/notes.txt"], false, [], false],
  ])("%s", async (_, paths, panelOpen, names, line) => {
    const { shell, host } = await shellWithPanel(panelOpen);
    expect(host.listenerCount(DRAG_DROP_EVENT)).toBe(1);
    host.fire(DRAG_DROP_EVENT, { type: "drop", paths, position: { x: 300, y: 200 } });
    await settle(shell);
    const s = shell.store.get();
    expect(s.attachments.map((a) => a.name)).toEqual(names);
    if (names.length > 0) expect(s.attachments[0]?.text_excerpt).toContain("Buy milk");
    // The page's language (Indonesian here) for the drop line.
    if (line) expect(s.bubbleText).toBe(NATIVE_DROP_UNREADABLE[0]);
    if (!panelOpen) expect(host.calls.some((c) => c.cmd === "plugin:fs|read_file")).toBe(false);
    shell.stop();
    expect(host.listenerCount(DRAG_DROP_EVENT)).toBe(0);
  });

  it("other events of the road are not drops", async () => {
    const { shell, host } = await shellWithPanel();
    host.fire(DRAG_DROP_EVENT, { type: "over", position: { x: 1, y: 1 } });
    await settle(shell);
    expect(host.calls.some((c) => c.cmd === "plugin:fs|read_file")).toBe(false);
    shell.stop();
  });
});
