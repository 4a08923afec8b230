import { useEffect, useState } from "preact/hooks";
import { bootstrapVoxa, companionName, listenVoiceShortcut, type BootstrapPayload } from "./bridge";
import { errorText, shellHost } from "./host";

type Status = { kind: "loading" } | { kind: "ready"; payload: BootstrapPayload } | { kind: "failed"; message: string };

export function App() {
  const [status, setStatus] = useState<Status>({ kind: "loading" });
  const [holding, setHolding] = useState(false);

  useEffect(() => {
    let alive = true;
    bootstrapVoxa()
      .then((payload) => alive && setStatus({ kind: "ready", payload }))
      .catch((error: unknown) => alive && setStatus({ kind: "failed", message: errorText(error) }));
    let drop: (() => void) | null = null;
    void listenVoiceShortcut(
      shellHost(),
      () => setHolding(true),
      () => setHolding(false),
    ).then((unlisten) => {
      if (alive) drop = unlisten;
      else unlisten();
    });
    return () => {
      alive = false;
      drop?.();
    };
  }, []);

  return (
    <main class="tavizo-root" data-state={status.kind}>
      <img class="tavizo-figure" src="/tavizo-logo.png" alt="" draggable={false} />
      {status.kind === "ready" && (
        <p class="tavizo-name" data-testid="companion-name">
          {companionName(status.payload)}
        </p>
      )}
      {status.kind === "failed" && (
        <p class="tavizo-error" data-testid="bootstrap-error">
          {status.message}
        </p>
      )}
      {holding && <p class="tavizo-listening">…</p>}
    </main>
  );
}
