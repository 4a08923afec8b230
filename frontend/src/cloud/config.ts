// The cloud's build-time settings. Without a usable base address the cloud is
// off and the page never makes a request.

export interface CloudBuildSettings {
  baseUrl?: string | null;
  apiKey?: string | null;
  /** Test builds may point at a loopback fake over plain http. */
  allowLoopback?: boolean;
}

export interface CloudSettings {
  baseUrl: string;
  apiKey: string;
}

const LOOPBACK = /^http:\/\/(127\.0\.0\.1|localhost|\[::1\])(:\d+)?(\/|$)/i;

/** The normalised settings, or null when the cloud is off. */
export function resolveCloudSettings(raw: CloudBuildSettings, warn: (text: string) => void = () => {}): CloudSettings | null {
  const baseUrl = String(raw.baseUrl ?? "").trim().replace(/\/+$/, "");
  if (baseUrl === "") return null;
  const https = /^https:\/\/[^/]/i.test(baseUrl);
  if (!https && !(raw.allowLoopback === true && LOOPBACK.test(baseUrl))) {
    warn("Cloud disabled: the cloud base address must use https");
    return null;
  }
  return { baseUrl, apiKey: String(raw.apiKey ?? "") };
}

declare const __TAVIZO_CLOUD_BUILD__: CloudBuildSettings | undefined;

/** What the build baked in (see vite.config.ts); empty outside a Vite build. */
export function buildCloudSettings(): CloudBuildSettings {
  return typeof __TAVIZO_CLOUD_BUILD__ === "object" && __TAVIZO_CLOUD_BUILD__ !== null ? __TAVIZO_CLOUD_BUILD__ : {};
}
