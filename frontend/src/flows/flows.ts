// The root view's flows that manage the local data and the program itself.
import { createBackupFlows, type BackupFlows } from "./backup";
import { createResetFlow } from "./reset";
import type { FlowDeps, FlowResult } from "./types";
import { createUpdater, type Updater } from "./update";

export interface Flows extends BackupFlows {
  resetAccount(): Promise<FlowResult>;
  checkForUpdate(): Promise<void>;
  updater: Updater;
}

export function createFlows(deps: FlowDeps): Flows {
  const backup = createBackupFlows(deps);
  const updater = createUpdater(deps);
  return {
    ...backup,
    resetAccount: createResetFlow(deps),
    checkForUpdate: () => updater.check(true),
    updater,
  };
}

export type { FlowDeps, FlowResult } from "./types";
