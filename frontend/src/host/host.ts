// The page reaches the native back end through one host. Inside the desktop
// shell that is the global the shell injects at document start; tests use a
// fake; in an ordinary browser there is none and the browser-mode engine
// answers instead.

export type ShellEvent = { event: string; id?: number; payload: unknown };
export type Unlisten = () => void;

export interface DesktopHost {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: ShellEvent) => void): Promise<Unlisten>;
}

// The global's name, put in by the build from the program's protocol header
// (kShellGlobal in src/desktop/bridge_protocol.hpp; see vite.config.ts).
declare const __TAVIZO_SHELL_GLOBAL__: string;

function shellGlobal(): unknown {
  if (typeof window === "undefined" || window == null) return undefined;
  return (window as unknown as Record<string, unknown>)[__TAVIZO_SHELL_GLOBAL__];
}

/** True exactly when a window exists and carries the shell's injected bridge. */
export function isDesktopShell(): boolean {
  return shellGlobal() != null;
}

/** The shell's host, or null outside the shell. Looked up afresh on every call. */
export function shellHost(): DesktopHost | null {
  return (shellGlobal() as DesktopHost | null | undefined) ?? null;
}

/** Turns a rejection into text: the message of an error, the text itself, else the fallback. */
export function errorText(error: unknown, fallback = "unknown error"): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  return fallback;
}
