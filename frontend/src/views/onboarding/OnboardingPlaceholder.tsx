// A bare onboarding step: completes onboarding with the current defaults,
// until the full onboarding screen replaces it.
import { preferenceInput } from "../../state/preferences";
import type { Shell } from "../../state/shell";
import { listed } from "../../state/messages";
import type { Bridge } from "../../host/bridge";
import { useSelect } from "../useStore";

export function OnboardingPlaceholder({ shell, bridge }: { shell: Shell; bridge: Bridge }) {
  const config = useSelect(shell.store, (s) => s.config);
  const start = async () => {
    try {
      const payload = await bridge.completeOnboarding(preferenceInput(config));
      shell.store.set({
        settings: payload.settings,
        config: payload.config,
        profile: payload.profile,
        messages: payload.recent_messages.map((m) => listed(m, true)),
        onboarding: false,
      });
      shell.faces.set("excited");
    } catch (error) {
      console.error("Failed to complete onboarding", error);
    }
  };
  return (
    <section class="tavizo-onboarding" data-testid="onboarding">
      <button type="button" data-testid="onboarding-start" onClick={() => void start()}>
        {config.language === "en" ? "Start" : "Mulai"}
      </button>
    </section>
  );
}
