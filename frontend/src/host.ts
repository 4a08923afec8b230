// The page reaches the native back end through one host. Inside the desktop
// shell that is the global the shell injects at document start; tests use a
// fake; in an ordinary browser there is none.

export type ShellEvent = { event: string; payload: unknown };
export type Unlisten = () => void;

export interface DesktopHost {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: ShellEvent) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __TAVIZO_SHELL__?: DesktopHost;
  }
}

/** True exactly when the page runs inside the desktop shell. */
export function isDesktopShell(): boolean {
  return typeof window !== "undefined" && window.__TAVIZO_SHELL__ != null;
}

/** The shell's host, or null outside the shell. Looked up afresh each call. */
export function shellHost(): DesktopHost | null {
  return isDesktopShell() ? (window.__TAVIZO_SHELL__ as DesktopHost) : null;
}

/** Turns a rejection into the text a view shows. */
export function errorText(error: unknown, fallback = "unknown error"): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  return fallback;
}
