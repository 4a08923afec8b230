// Builders shared by the cloud tests: a recording fetch answering by route.
import { sequenceRandom } from "../src/core/random";
import { DEFAULT_CONFIG, type AppConfig } from "../src/records";
import { memoryStorage } from "./shellKit";
import { createAccount } from "../src/cloud/account";
import { createCloudClient, type FetchLike } from "../src/cloud/client";

export interface Call {
  method: string;
  path: string;
  headers: Record<string, string>;
  body: unknown;
}
export type Answer = { status?: number; body?: unknown; raw?: string } | ((call: Call) => { status?: number; body?: unknown; raw?: string });

/** A fetch that answers by "METHOD /path" (query dropped) and records every call. */
export function mockFetch(routes: Record<string, Answer | Answer[]>) {
  const calls: Call[] = [];
  const fetch: FetchLike = async (url, init) => {
    const path = url.replace("https://cloud.test/api", "");
    const call: Call = { method: init.method, path, headers: init.headers, body: init.body === undefined ? undefined : JSON.parse(init.body) };
    calls.push(call);
    const key = `${init.method} ${path.split("?")[0]}`;
    const route = routes[key] ?? Object.entries(routes).find(([k]) => k.endsWith("*") && key.startsWith(k.slice(0, -1)))?.[1];
    if (route === undefined) throw new TypeError("Failed to fetch");
    let answer = Array.isArray(route) ? (route.length > 1 ? route.shift()! : route[0]!) : route;
    if (typeof answer === "function") answer = answer(call);
    return { status: answer.status ?? 200, text: async () => answer.raw ?? JSON.stringify(answer.body ?? { ok: true, data: {} }) };
  };
  return { fetch, calls };
}

export const SETTINGS = { baseUrl: "https://cloud.test/api", apiKey: "abcd1234" };
export const TOKEN = "t".repeat(24);
export const config = (over: Partial<AppConfig> = {}): AppConfig => ({ ...DEFAULT_CONFIG, onboarding_completed: true, ...over });

export function setup(routes: Record<string, Answer | Answer[]>, storage = memoryStorage()) {
  const { fetch, calls } = mockFetch(routes);
  const client = createCloudClient(SETTINGS, fetch, storage);
  const account = createAccount({ client, random: sequenceRandom([0.5]) });
  return { client, account, calls, storage };
}

export const upsertOk = (id = 7) => ({ body: { ok: true, data: { id, session: { token: TOKEN, user_id: id }, username: null } } });
