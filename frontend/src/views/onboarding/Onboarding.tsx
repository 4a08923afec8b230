// The root view's side of onboarding: the screen's inputs from the app, the
// submission's status, and the handlers behind the screen's callbacks.
import { useEffect, useRef, useState } from "preact/hooks";
import type { Bridge } from "../../host/bridge";
import type { ShellSounds } from "../../state/sounds";
import type { App } from "../../app/app";
import { useSelect } from "../useStore";
import type { OnboardingCloud } from "../../cloud/onboarding";
import { completeOnboardingFlow, type OnboardingStatus } from "../../flows/onboarding";
import { OnboardingScreen } from "./OnboardingScreen";

export interface OnboardingProps {
  app: Pick<App, "store" | "faces" | "bubble" | "voice">;
  bridge: Bridge;
  sounds?: ShellSounds | null;
  /** The cloud account steps; given exactly when the build names a cloud service. */
  cloud?: OnboardingCloud | null;
  onImportBackup?: (file: File) => Promise<{ ok: boolean; message: string }>;
  backupBusy?: boolean;
  track?: (event: string, props: Record<string, unknown>) => void;
}

export function Onboarding({ app, bridge, sounds, cloud, onImportBackup, backupBusy, track }: OnboardingProps) {
  const config = useSelect(app.store, (s) => s.config);
  const previewing = useSelect(app.store, (s) => s.previewingVoice);
  const [status, setStatus] = useState<OnboardingStatus>({ submitting: false, error: null, notice: null });
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );
  return (
    <OnboardingScreen
      submitting={status.submitting}
      previewingVoice={previewing}
      backupBusy={backupBusy ?? false}
      submitError={status.error}
      submitNotice={status.notice}
      requireAccount={cloud != null}
      defaultLanguage={config.language}
      defaultTavizoName={config.kesto_name ?? "Tavizo"}
      defaultVoiceProfile={config.voice_profile}
      defaultPersonalityStyle={config.personality_style}
      defaultCommunicationStyle={config.communication_style}
      onPreviewVoice={({ language, voice_profile }) => void app.voice.previewVoiceProfile(language, voice_profile)}
      onImportBackup={onImportBackup}
      onSubmit={(record) => {
        if (status.submitting) return;
        void completeOnboardingFlow({ page: app, bridge, sounds: sounds ?? null, log: console, cloud, track, alert: (t) => window.alert(t) }, record, (next) => {
          if (mounted.current) setStatus(next);
        });
      }}
    />
  );
}
