// The onboarding form's account steps while the cloud is on: the username
// check, register or login, the account state refresh, and the account pull
// once the companion is born. The texts use the language chosen in the form.
import type { AppConfig } from "../records";
import { authErrorText, type CloudAccount, type CloudAccountStatus } from "./account";
import { trimmedOrNull } from "./client";

/** The form's answers the account steps read. */
interface AccountAnswers {
  language: string;
  user_name: string;
  auth_mode: "register" | "login";
  account_username: string;
  account_password: string;
}

/** The cloud account steps, present when the build names a cloud service. */
export interface OnboardingCloud {
  /** True when the name is taken; null when the check could not answer. */
  usernameTaken(username: string): Promise<boolean | null>;
  /** Registers or signs in; the username as the cloud returns it, or the error text to show. */
  account(form: AccountAnswers): Promise<{ ok: true; username: string | null } | { ok: false; error: string }>;
  /** The account error text for a taken name, in a language. */
  takenText(language: string): string;
  /** Refreshes the account state shown in the settings, for the form's language and preferred name (blank: none). */
  refreshAccount(language: string, displayName: string): Promise<void>;
  /** Pulls the account's cloud state and merges it (after completion). */
  pullAndMerge(): Promise<void>;
}

interface OnboardingCloudDeps {
  account: Pick<CloudAccount, "checkUsernameAvailable" | "registerCloudAccount" | "loginCloudAccount">;
  /** The shell's configuration now. */
  config(): AppConfig;
  /** Recomputes the account status shown in the settings, for a configuration. */
  refreshStatus(config: AppConfig): CloudAccountStatus;
  /** The account pull: the cloud's state merged into the shell and stored. */
  pull(): Promise<void>;
}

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
