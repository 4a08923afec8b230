// Cursor sparks: a layer over the whole window, under the bubble, that never
// takes the pointer.
import type { App } from "../../app/app";
import { useSelect } from "../useStore";

export function SparkLayer({ app }: { app: Pick<App, "store"> }) {
  const sparks = useSelect(app.store, (s) => s.sparks);
  if (sparks.length === 0) return null;
  return (
    <div class="tavizo-spark-layer" aria-hidden="true">
      {sparks.map((k) => (
        <span
          key={k.id}
          class={`tavizo-cursor-spark tavizo-cursor-spark-${k.kind}`}
          style={{ left: `${k.x}px`, top: `${k.y}px`, width: `${k.size}px`, height: `${k.size}px`, "--tavizo-cursor-hue": `${k.hue}deg` }}
        />
      ))}
    </div>
  );
}
