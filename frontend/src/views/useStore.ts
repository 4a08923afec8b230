import { useEffect, useState } from "preact/hooks";
import type { Store } from "../state/store";

/** Re-renders when the selected value changes (compared with Object.is). */
export function useSelect<S, T>(store: Store<S>, select: (state: S) => T): T {
  const [value, setValue] = useState(() => select(store.get()));
  useEffect(() => {
    setValue(() => select(store.get()));
    return store.subscribe((state) => {
      const next = select(state);
      setValue((prev) => (Object.is(prev, next) ? prev : next));
    });
    // The selector is a plain function of the state; a new closure each render
    // must not resubscribe.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [store]);
  return value;
}
