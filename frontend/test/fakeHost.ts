// An in-memory host for tests: records every call, answers from a table of
// handlers (or rejects with the shell's unknown-command text) and fires
// events on demand.
import type { DesktopHost, ShellEvent } from "../src/host/host";

export type FakeAnswer = unknown | ((args: Record<string, unknown>) => unknown | Promise<unknown>);

export interface FakeHost extends DesktopHost {
  calls: Array<{ cmd: string; args: Record<string, unknown> }>;
  answers: Record<string, FakeAnswer>;
  fire(event: string, payload?: unknown): void;
  listenerCount(event: string): number;
}

export function createFakeHost(answers: Record<string, FakeAnswer> = {}): FakeHost {
  const listeners = new Map<string, Set<(e: ShellEvent) => void>>();
  const host: FakeHost = {
    calls: [],
    answers,
    async invoke(cmd, args) {
      host.calls.push({ cmd, args });
      if (!(cmd in host.answers)) throw `Command ${cmd} not found`;
      const answer = host.answers[cmd];
      return typeof answer === "function" ? await (answer as (a: Record<string, unknown>) => unknown)(args) : answer;
    },
    async listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => {
        set.delete(handler);
      };
    },
    fire(event, payload = null) {
      for (const h of Array.from(listeners.get(event) ?? [])) h({ event, payload });
    },
    listenerCount(event) {
      return listeners.get(event)?.size ?? 0;
    },
  };
  return host;
}
