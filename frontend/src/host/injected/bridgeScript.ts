// The script the desktop shell injects at document start into the main frame
// of our own pages: it defines the shell global {invoke, listen} that the
// page's bridge tests for. Built on its own into one plain script (see
// src/desktop/CMakeLists.txt) and embedded into the program, which wraps it in
// a scope that defines `TAVIZO_BRIDGE_SETTINGS`. Every name the program and
// its helper also speak (the handler, the paths, the globals and the IPC
// global's methods) comes from there (src/desktop/bridge_protocol.hpp).
//
// Requests go to the program's script-message handler as {id, page, token,
// cmd, args}, one call a line; answers come back as scripts calling the IPC
// global. Large texts cross in shared memory through the helper in the web
// process when it runs, else by one-time passes on our scheme.

interface BridgeSettings {
  /** Name of the script-message handler. */
  handler: string;
  /** The secret only this script knows. */
  token: string;
  /** Arguments and answers longer than this leave the messages. */
  large: number;
  /** Where an answer waits behind a pass, and where arguments are posted. */
  answerAt: string;
  uploadAt: string;
  /** The largest arguments a call may hand over, in bytes of UTF-8. */
  maxUpload: number;
  /** The global the page calls ({invoke, listen}). */
  shellGlobal: string;
  /** The global the program's scripts and the helper settle calls through. */
  ipcGlobal: string;
  /** The global under which the helper leaves its functions for this script. */
  nativeGlobal: string;
  /** The IPC global's methods by their names on the wire. */
  ipcMethods: { settle: string; deliver: string; upload: string; emit: string };
  /** The helper's functions by their names under the native global. */
  nativeMethods: Record<keyof NativeHelper, string>;
}

declare const TAVIZO_BRIDGE_SETTINGS: BridgeSettings;

type Handler = (event: { event: string; id: number; payload: unknown }) => void;

/** The bridge's helper in the web process (see src/webext). */
interface NativeHelper {
  begin(): number;
  append(handle: number, piece: string): boolean;
  finish(handle: number, head: string): boolean;
  drop(handle: number): void;
  read(handle: number): string | null;
  release(handle: number): void;
  /** Sends a call with the memory of a string answer read to its end as its large part; false when gone. */
  again(answer: number, head: string): boolean;
}

interface PendingCall {
  resolve: (value: unknown) => void;
  reject: (reason: string) => void;
  /** Arguments waiting for a pass to post them. */
  body?: string | undefined;
  /** An answer in shared memory is being read. */
  reading?: boolean;
}

interface ShellWindow {
  top: unknown;
  [global: string]: unknown;
  webkit?: { messageHandlers?: Record<string, { postMessage(message: string): void } | undefined> };
  fetch?: typeof fetch;
}

/** The helper's functions under their names, or null unless every one is there. */
function helperOf(found: Record<string, unknown>, names: Record<keyof NativeHelper, string>): NativeHelper | null {
  const helper: Record<string, unknown> = {};
  for (const [role, name] of Object.entries(names)) {
    const fn = found[name];
    if (typeof fn !== "function") return null;
    helper[role] = fn.bind(found);
  }
  return helper as unknown as NativeHelper;
}

(() => {
  "use strict";
  const settings = TAVIZO_BRIDGE_SETTINGS;
  const host = window as unknown as ShellWindow;
  if (host.top !== host || host[settings.shellGlobal]) return;
  const handler = host.webkit?.messageHandlers?.[settings.handler];
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  // Our helper in the page's web process, when it runs: it hands a call's
  // large string to the program in shared memory, and answers come back the
  // same way. The page's own scripts never see it.
  const found = host[settings.nativeGlobal] as Record<string, unknown> | undefined;
  const native = found ? helperOf(found, settings.nativeMethods) : null;
  if (native) {
    try {
      delete host[settings.nativeGlobal];
    } catch (_) {
      // Left in place; the page can do nothing with it that we do not.
    }
  }
  // Taken before the page's own scripts run, like the handler.
  const fetchOwn = typeof host.fetch === "function" ? host.fetch.bind(window) : null;
  const { token, large, answerAt, uploadAt, maxUpload } = settings;
  const bytes = new Uint8Array(12);
  crypto.getRandomValues(bytes);
  const page = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  const pending = new Map<number, PendingCall>();
  const listeners = new Map<string, Map<number, Handler>>();
  let nextCall = 1;
  let nextListener = 1;

  const reason = (error: unknown): string => {
    try {
      return String((error && (error as { message?: unknown }).message) || error);
    } catch (_) {
      return "the call could not be sent";
    }
  };

  const fail = (id: number, text: string): void => {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    call.reject(text);
  };

  // Calls made in one turn of the page travel as one message, one call a
  // line (JSON text never holds a raw line break).
  let outbox: { id: number; message: string }[] = [];
  const flush = (): void => {
    const batch = outbox;
    if (batch.length === 0) return; // sent already, ahead of a large call
    outbox = [];
    try {
      post(batch.map((entry) => entry.message).join("\n"));
    } catch (error) {
      for (const entry of batch) fail(entry.id, reason(error));
    }
  };

  // Large texts move a piece per turn of the page, so that the page (and the
  // window calls it makes) never waits long on one step.
  const piece = 4 << 20;
  // The last large string answer, its pieces and the helper's handle of its
  // memory (see send).
  let received: { text: string; pieces: string[]; handle: number } | null = null;
  // Long enough for a save dialog; the text still crosses without it, in pieces.
  const keptAnswerMs = 120_000;
  // A message to ourselves comes back in the next turn; a zero timeout
  // would wait at least 4 ms once nested, a tenth of a second over a large
  // backup in small pieces. The channel is made now, before the page's own
  // scripts can replace it.
  const turns: (() => void)[] = [];
  let nextTurn = (step: () => void): void => {
    setTimeout(step, 0);
  };
  if (typeof MessageChannel === "function") {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const step = turns.shift();
      if (step) step();
    };
    const wake = channel.port2;
    nextTurn = (step) => {
      turns.push(step);
      wake.postMessage(null);
    };
  }

  // Large texts go to the helper one call at a time, in the order of the
  // calls: a call waits for the ones before it instead of failing beside
  // them, and the helper holds the memory of one call being written.
  const writes: (() => void)[] = [];
  let writing = false;
  const nextWrite = (): void => {
    const write = writes.shift();
    writing = write !== undefined;
    if (write) write();
  };

  // Hands the call's large text to our helper a piece per turn, then the
  // call itself, once the large calls before it have gone; a call the helper
  // refuses on the way fails with a string. The small calls already waiting
  // go first.
  const send = (helper: NativeHelper, id: number, message: string, text: string): boolean => {
    if (outbox.length > 0) flush();
    // The text of the last large answer (an export written to a file or
    // imported) goes back as the very memory it came in, which the helper
    // kept: no piece of it is encoded or written again. Without that memory
    // it goes in the pieces it came in: reading a piece of the joined text
    // would join it for real first, one long step.
    const answer = received;
    received = null;
    let known: string[] | null = null;
    if (answer !== null && answer.text !== text) helper.release(answer.handle);
    else if (answer !== null && helper.again(answer.handle, message)) return true;
    else if (answer !== null) known = answer.pieces;
    let handle = 0;
    let at = 0;
    let next = 0;
    const step = (): void => {
      try {
        if (known !== null) {
          if (!helper.append(handle, known[next++] ?? "")) throw "the helper refused a piece";
          if (next < known.length) return nextTurn(step);
          // Never touched as a whole: a look at one character of the joined
          // text would join it for real, tens of milliseconds for a backup.
          at = text.length;
        }
        if (at < text.length) {
          let end = Math.min(at + piece, text.length);
          // A surrogate pair stays in one piece.
          const last = text.charCodeAt(end - 1);
          if (end < text.length && last >= 0xd800 && last <= 0xdbff) end -= 1;
          if (!helper.append(handle, text.slice(at, end))) throw "the helper refused a piece";
          at = end;
          if (at < text.length) return nextTurn(step);
        }
        if (!helper.finish(handle, message)) throw "the helper refused the call";
      } catch (error) {
        helper.drop(handle);
        fail(id, "the arguments could not be sent: " + reason(error));
      }
      nextWrite();
    };
    const start = (): void => {
      handle = helper.begin();
      if (!handle) {
        fail(id, "the arguments could not be sent: the helper has no memory for them");
        return nextWrite();
      }
      step();
    };
    writes.push(start);
    if (!writing) nextWrite();
    return true;
  };

  // The text of the program's refusal of arguments over its bound, given at
  // once: a text longer than the bound in UTF-16 is longer in UTF-8 too.
  const tooLarge = (cmd: string): string => "the arguments of command `" + cmd + "` are larger than " + (maxUpload >> 20) + " MiB";

  // The argument holding a large string, which can travel on its own
  // (a backup, a file's text), or null.
  const largePart = (args: unknown): string | null => {
    if (typeof args !== "object" || args === null || Array.isArray(args)) return null;
    const record = args as Record<string, unknown>;
    for (const key of Object.keys(record)) {
      const value = record[key];
      if (typeof value === "string" && value.length > large) return key;
    }
    return null;
  };

  // Every call settles: with the native side's answer, or when it cannot be
  // sent. A rejection is always a string. Arguments too large for a message
  // go in shared memory through our helper, or without it wait here until
  // the native side hands out a pass to post them.
  const invoke = (cmd: unknown, args?: unknown): Promise<unknown> =>
    new Promise((resolve, reject) => {
      const id = nextCall++;
      try {
        const head = JSON.stringify({ id, page, token, cmd: String(cmd) }).slice(0, -1) + (native ? ',"handoff":true' : "");
        const given: unknown = args === undefined || args === null ? {} : args;
        const call: PendingCall = { resolve, reject };
        const part = native ? largePart(given) : null;
        if (native && part !== null) {
          const rest: Record<string, unknown> = Object.assign({}, given);
          const text = rest[part] as string;
          if (text.length > maxUpload) throw tooLarge(String(cmd));
          delete rest[part];
          pending.set(id, call);
          if (send(native, id, head + ',"part":' + JSON.stringify(part) + ',"args":' + JSON.stringify(rest) + "}", text)) return;
          pending.delete(id);
        }
        const body: string | undefined = JSON.stringify(given);
        let message = head + "}";
        if (typeof body === "string" && body.length > large) {
          if (body.length > maxUpload) throw tooLarge(String(cmd));
          message = head + ',"upload":true}';
          pending.set(id, call);
          if (native && send(native, id, message, body)) return;
          call.body = body;
        } else if (typeof body === "string") {
          message = head + ',"args":' + body + "}";
        }
        pending.set(id, call);
        if (outbox.push({ id, message }) === 1) void Promise.resolve().then(flush);
      } catch (error) {
        pending.delete(id);
        reject(reason(error));
      }
    });

  const listen = (event: unknown, handler: unknown): Promise<() => void> => {
    if (typeof handler !== "function") return Promise.reject("listen needs a handler function");
    const name = String(event);
    const id = nextListener++;
    let set = listeners.get(name);
    if (!set) listeners.set(name, (set = new Map()));
    const own = set;
    own.set(id, handler as Handler);
    return Promise.resolve(() => {
      own.delete(id);
    });
  };

  const finish = (id: number, ok: boolean, text: string): void => {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (!ok) {
      call.reject(text);
      return;
    }
    try {
      call.resolve(JSON.parse(text));
    } catch (error) {
      call.reject("malformed reply: " + reason(error));
    }
  };

  // An answer waiting in shared memory, read from our helper a piece per
  // turn: with the form "ascii" or "utf-8" the answer's string itself, with
  // "json" its JSON text (or a rejection's text), `length` UTF-16 code units
  // long. A string instead of a handle is the helper's own rejection. An
  // answer is taken whole or not at all: a text that comes out shorter or
  // longer than it was declared refuses the call.
  const deliver = (forPage: string, id: number, ok: boolean, handle: number | string, form: string, length?: number): void => {
    const waiting = forPage === page ? pending.get(id) : undefined;
    if (!waiting || waiting.reading) {
      if (typeof handle === "number" && native) native.release(handle);
      return;
    }
    if (typeof handle === "string") return fail(id, handle);
    if (!native) return fail(id, "the answer could not be read: no helper");
    const helper = native;
    waiting.reading = true;
    let text = "";
    const pieces: string[] = [];
    const step = (): void => {
      try {
        const part = helper.read(handle);
        if (part !== null) {
          pieces.push(part);
          text += part;
          return nextTurn(step);
        }
      } catch (error) {
        helper.release(handle);
        return fail(id, "the answer could not be read: " + reason(error));
      }
      if (text.length !== length) {
        helper.release(handle);
        return fail(id, incomplete(text.length, length));
      }
      if (!ok || form === "json") return finish(id, ok, text);
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      const answer = { text, pieces, handle };
      received = answer;
      // An answer the page does not send back soon (an export whose save
      // was cancelled) must not keep its memory in the helper for good.
      setTimeout(() => {
        if (received !== answer) return;
        received = null;
        helper.release(handle);
      }, keptAnswerMs);
      call.resolve(text);
    };
    step();
  };

  const incomplete = (got: number, declared: unknown): string =>
    "the answer could not be read: it came to " + got + " of " + String(declared) + " characters";

  // A body of our scheme, or a rejection with the text the native side gave.
  const bodyOf = (response: Response): Promise<string> =>
    response.text().then((text) => {
      if (!response.ok) throw text || "status " + response.status;
      return text;
    });

  // The answer, or with `ticket` the pass to fetch it by.
  const settle = (forPage: string, id: number, ok: boolean, text: string, ticket?: unknown, length?: unknown): void => {
    if (forPage !== page || !pending.has(id)) return;
    if (typeof ticket !== "string") return finish(id, ok, text);
    if (!fetchOwn) return fail(id, "the answer could not be fetched: no fetch");
    const fetchPart = fetchOwn;
    // The parts one after the other (see kAnswerPart).
    const parts: string[] = [];
    ticket
      .split(",")
      .reduce<Promise<unknown>>(
        (previous, pass) =>
          previous.then(() => fetchPart(answerAt + pass, { cache: "no-store" }).then(bodyOf)).then((part) => parts.push(part)),
        Promise.resolve(),
      )
      .then(() => parts.join(""))
      .then(
        (body) => (body.length === length ? finish(id, ok, body) : fail(id, incomplete(body.length, length))),
        (error: unknown) => fail(id, "the answer could not be fetched: " + reason(error)),
      );
  };

  // The pass to post the arguments of a waiting call.
  const upload = (forPage: string, id: number, ticket: string): void => {
    if (forPage !== page) return;
    const call = pending.get(id);
    if (!call || typeof call.body !== "string") return;
    const body = call.body;
    call.body = undefined;
    if (!fetchOwn) return fail(id, "the arguments could not be sent: no fetch");
    // Refused by the program (a status), the call failed; a post that itself
    // failed may still have reached it, so the call waits for the program's
    // answer: its command's, or a refusal once the pass expires unused.
    fetchOwn(uploadAt + ticket, { method: "POST", body, cache: "no-store" }).then(
      (response) => {
        if (!response.ok) bodyOf(response).catch((error: unknown) => fail(id, "the arguments could not be sent: " + reason(error)));
      },
      () => undefined,
    );
  };

  const emit = (event: string, text: string): void => {
    const set = listeners.get(event);
    if (!set) return;
    let payload: unknown = null;
    try {
      payload = JSON.parse(text);
    } catch (_) {
      // An event without a readable payload still reaches its listeners.
    }
    for (const [id, handler] of Array.from(set.entries())) {
      try {
        handler({ event, id, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };

  const hidden = (value: object): PropertyDescriptor => ({
    value: Object.freeze(value),
    writable: false,
    configurable: false,
    enumerable: false,
  });
  Object.defineProperty(window, settings.shellGlobal, hidden({ invoke, listen }));
  const methods = settings.ipcMethods;
  Object.defineProperty(
    window,
    settings.ipcGlobal,
    hidden({ [methods.settle]: settle, [methods.deliver]: deliver, [methods.upload]: upload, [methods.emit]: emit }),
  );
})();

export {};
