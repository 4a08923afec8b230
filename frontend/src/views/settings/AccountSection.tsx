// The cloud account block of the settings view: status, login or register,
// logout. The operations and their messages live in the cloud controller.
import "../social/social.css";
import { useEffect, useState } from "preact/hooks";
import { normalizeUsername, USERNAME_RULE } from "../../cloud/account";
import type { SettingsSectionProps } from "../panel/modal";
import { useSelect } from "../useStore";

export function AccountSection({ shell, showNotice }: SettingsSectionProps) {
  const config = useSelect(shell.store, (s) => s.config);
  const auth = useSelect(shell.store, (s) => s.cloudAuth);
  const busy = useSelect(shell.store, (s) => s.authBusy);
  const configured = useSelect(shell.store, (s) => s.cloudConfigured);
  const en = config.language === "en";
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
        return showNotice(en ? "Username must be 3-24 chars (letters/numbers/dot/underscore)." : "Username harus 3-24 karakter (huruf/angka/titik/underscore).", 2800);
      }
      if (password.length < 8) return showNotice(en ? "Password must be at least 8 characters." : "Password minimal 8 karakter.", 2600);
      const result = await shell.cloud.register({ username: user, password });
      if (!result.ok) return showNotice(result.message, 3800);
      const who = shell.store.get().cloudAuth.username ?? user;
      const text = en ? `Account registration succeeded. You are now active as @${who}.` : `Pendaftaran akun berhasil. Sekarang aktif sebagai @${who}.`;
      setPassword("");
      showNotice(text, 4200);
      window.alert(text);
      return;
    }
    if (user === "" || password === "") return showNotice(en ? "Please enter username and password first." : "Isi username dan password dulu.", 2600);
    const result = await shell.cloud.login({ username: user, password });
    if (!result.ok) return showNotice(result.message, 3800);
    const who = shell.store.get().cloudAuth.username ?? user;
    const text = en ? `Login successful. Sync is now active for @${who}.` : `Login berhasil. Sinkronisasi aktif untuk @${who}.`;
    setPassword("");
    showNotice(text, 4200);
    window.alert(text);
  };

  const logout = async () => {
    const result = await shell.cloud.logout();
    showNotice(result.message, result.ok ? 2600 : 3800);
  };

  const line = !configured
    ? en
      ? "Cloud is not enabled in this build. Set TAVIZO_CLOUD_API_BASE_URL and TAVIZO_CLOUD_API_KEY in the .env file, rebuild and restart the app."
      : "Cloud belum aktif di build ini. Isi TAVIZO_CLOUD_API_BASE_URL dan TAVIZO_CLOUD_API_KEY di file .env, build ulang, lalu restart aplikasi."
    : signedIn
      ? en
        ? `Logged in as @${name}. Cross-device progress is active.`
        : `Login sebagai @${name}. Progress lintas device aktif.`
      : en
        ? "Login to continue progress automatically on another laptop without manual save/load."
        : "Login agar progress bisa otomatis lanjut di laptop lain tanpa save/load manual.";
  const fieldsOff = !configured || signedIn;

  return (
    <section class="tavizo-cloud-box tavizo-account" data-testid="account-section">
      <h4>{en ? "Cloud Account (Username)" : "Akun Cloud (Username)"}</h4>
      <p data-testid="account-line">{line}</p>
      <p data-testid="account-status">
        {signedIn ? (en ? `Status: Logged in (@${name})` : `Status: Login aktif (@${name})`) : en ? "Status: Not logged in" : "Status: Belum login"}
      </p>
      {signedIn ? (
        <button type="button" data-testid="account-logout" disabled={busy || !configured} onClick={() => void logout()}>
          {busy ? (en ? "Processing..." : "Memproses...") : "Logout"}
        </button>
      ) : (
        <div class={`tavizo-account-modes ${configured ? "" : "tavizo-faded"}`}>
          <button type="button" data-testid="account-mode-login" disabled={!configured} class={mode === "login" ? "tavizo-tab-active" : ""} onClick={() => setMode("login")}>
            Login
          </button>
          <button type="button" data-testid="account-mode-register" disabled={!configured} class={mode === "register" ? "tavizo-tab-active" : ""} onClick={() => setMode("register")}>
            {en ? "Register" : "Buat Akun"}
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
            placeholder={en ? "example: ruvo_neon" : "contoh: ruvo_neon"}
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
            placeholder={en ? "at least 8 chars" : "minimal 8 karakter"}
            disabled={fieldsOff}
            value={password}
            onInput={(e) => setPassword((e.currentTarget as HTMLInputElement).value)}
          />
        </label>
        <button type="submit" data-testid="account-submit" disabled={busy || fieldsOff}>
          {busy ? (en ? "Processing..." : "Memproses...") : mode === "register" ? (en ? "Register" : "Daftar") : "Login"}
        </button>
      </form>
    </section>
  );
}
