// The onboarding form's account steps while the cloud is on: the username
// check, register or login, the account state refresh, and the account pull
// once the companion is born. The texts use the language chosen in the form.
import type { AppConfig } from "../records";
import type { OnboardingCloud } from "../views/onboarding/onboardingFlow";
import { authErrorText, type CloudAccount, type CloudAccountStatus } from "./account";

export interface OnboardingCloudDeps {
  account: Pick<CloudAccount, "checkUsernameAvailable" | "registerCloudAccount" | "loginCloudAccount">;
  /** The shell's configuration now. */
  config(): AppConfig;
  /** Recomputes the account status shown in the settings, for a configuration. */
  refreshStatus(config: AppConfig): CloudAccountStatus;
  /** The account pull: the cloud's state merged into the shell and stored. */
  pull(): Promise<void>;
}

const trimmedOrNull = (value: string): string | null => (value.trim() === "" ? null : value.trim());

export function createOnboardingCloud(deps: OnboardingCloudDeps): OnboardingCloud {
  return {
    async usernameTaken(username) {
      const check = await deps.account.checkUsernameAvailable(username);
      // Only an answered check can say "taken"; a failed one lets the registration try.
      return check.ok ? !check.available : null;
    },

    async account(form) {
      const lang = form.language;
      if (form.auth_mode === "login") {
        const result = await deps.account.loginCloudAccount({ username: form.account_username, password: form.account_password });
        return result.ok ? { ok: true, username: result.username } : { ok: false, error: authErrorText(lang, result.code) };
      }
      const alias = trimmedOrNull(form.user_name);
      const result = await deps.account.registerCloudAccount({
        username: form.account_username,
        password: form.account_password,
        language: lang,
        name: alias ?? form.account_username,
        user_alias: alias,
      });
      return result.ok ? { ok: true, username: result.username } : { ok: false, error: authErrorText(lang, result.code) };
    },

    takenText: (language) => authErrorText(language, "username_taken"),

    async refreshAccount(language, displayName) {
      deps.refreshStatus({ ...deps.config(), language: language === "en" ? "en" : "id", user_name: trimmedOrNull(displayName) });
    },

    pullAndMerge: () => deps.pull(),
  };
}
