// The cloud account block of the settings view: status, login or register,
// logout. The operations and their messages live in the cloud controller.
import "../social/social.css";
import { useEffect, useState } from "preact/hooks";
import { normalizeUsername, USERNAME_RULE } from "../../cloud/account";
import { text } from "../../lines/shellTexts";
import type { SettingsSectionProps } from "../panel/modal";
import { useSelect } from "../useStore";
import * as T from "./settingsTexts";

export function AccountSection({ app, showNotice }: SettingsSectionProps) {
  const config = useSelect(app.store, (s) => s.config);
  const auth = useSelect(app.store, (s) => s.cloudAuth);
  const busy = useSelect(app.store, (s) => s.authBusy);
  const configured = useSelect(app.store, (s) => s.cloudConfigured);
  const t = (pair: T.TextPair, values?: Record<string, string | number>) => text(pair, config.language, values);
  const [mode, setMode] = useState<"login" | "register">("login");
  const [username, setUsername] = useState("");
  const [password, setPassword] = useState("");
  const name = auth.username ?? "user";
  const signedIn = auth.authenticated;

  useEffect(() => {
    if (auth.username && username === "") setUsername(auth.username);
  }, [auth.username]);

  const submit = async (e: Event) => {
    e.preventDefault();
    if (busy || !configured || signedIn) return;
    const user = normalizeUsername(username);
    if (mode === "register") {
      if (!USERNAME_RULE.test(user)) {
        return showNotice(t(T.USERNAME_INVALID), 2800);
      }
      if (password.length < 8) return showNotice(t(T.PASSWORD_SHORT), 2600);
      const result = await app.cloud.register({ username: user, password });
      if (!result.ok) return showNotice(result.message, 3800);
      const who = app.store.get().cloudAuth.username ?? user;
      const done = t(T.REGISTERED, { who });
      setPassword("");
      showNotice(done, 4200);
      window.alert(done);
      return;
    }
    if (user === "" || password === "") return showNotice(t(T.CREDENTIALS_MISSING), 2600);
    const result = await app.cloud.login({ username: user, password });
    if (!result.ok) return showNotice(result.message, 3800);
    const who = app.store.get().cloudAuth.username ?? user;
    const done = t(T.LOGGED_IN, { who });
    setPassword("");
    showNotice(done, 4200);
    window.alert(done);
  };

  const logout = async () => {
    const result = await app.cloud.logout();
    showNotice(result.message, result.ok ? 2600 : 3800);
  };

  const line = t(!configured ? T.CLOUD_OFF_LINE : signedIn ? T.SIGNED_IN_LINE : T.SIGNED_OUT_LINE, { name });
  const fieldsOff = !configured || signedIn;

  return (
    <section class="tavizo-cloud-box tavizo-account" data-testid="account-section">
      <h4>{t(T.ACCOUNT_HEADING)}</h4>
      <p data-testid="account-line">{line}</p>
      <p data-testid="account-status">
        {signedIn ? t(T.STATUS_SIGNED_IN, { name }) : t(T.STATUS_SIGNED_OUT)}
      </p>
      {signedIn ? (
        <button type="button" data-testid="account-logout" disabled={busy || !configured} onClick={() => void logout()}>
          {busy ? t(T.PROCESSING) : "Logout"}
        </button>
      ) : (
        <div class={`tavizo-account-modes ${configured ? "" : "tavizo-faded"}`}>
          <button type="button" data-testid="account-mode-login" disabled={!configured} class={mode === "login" ? "tavizo-tab-active" : ""} onClick={() => setMode("login")}>
            Login
          </button>
          <button type="button" data-testid="account-mode-register" disabled={!configured} class={mode === "register" ? "tavizo-tab-active" : ""} onClick={() => setMode("register")}>
            {t(T.REGISTER_MODE)}
          </button>
        </div>
      )}
      <form onSubmit={(e) => void submit(e)}>
        <label>
          Username
          <input
            type="text"
            data-testid="account-username"
            maxLength={24}
            autoCapitalize="off"
            autoCorrect="off"
            spellcheck={false}
            placeholder={t(T.USERNAME_EXAMPLE)}
            disabled={fieldsOff}
            value={username}
            onInput={(e) => setUsername((e.currentTarget as HTMLInputElement).value)}
          />
        </label>
        <label>
          Password
          <input
            type="password"
            data-testid="account-password"
            maxLength={72}
            placeholder={t(T.PASSWORD_HINT)}
            disabled={fieldsOff}
            value={password}
            onInput={(e) => setPassword((e.currentTarget as HTMLInputElement).value)}
          />
        </label>
        <button type="submit" data-testid="account-submit" disabled={busy || fieldsOff}>
          {busy ? t(T.PROCESSING) : mode === "register" ? t(T.REGISTER_SUBMIT) : "Login"}
        </button>
      </form>
    </section>
  );
}
