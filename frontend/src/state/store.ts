// A minimal observable store: the whole state is one immutable value, and a
// change replaces it. Listeners run after every change; views subscribe
// through a selector so they re-render only when what they read changed.

export type Listener<S> = (state: S, previous: S) => void;

export interface Store<S> {
  get(): S;
  /** Replaces fields of the state; a function receives the current state. */
  set(patch: Partial<S> | ((state: S) => Partial<S>)): void;
  subscribe(listener: Listener<S>): () => void;
}

export function createStore<S extends object>(initial: S): Store<S> {
  let state = initial;
  const listeners = new Set<Listener<S>>();
  return {
    get: () => state,
    set(patch) {
      const delta = typeof patch === "function" ? patch(state) : patch;
      let changed = false;
      for (const key of Object.keys(delta) as Array<keyof S>) {
        if (!Object.is(state[key], delta[key])) {
          changed = true;
          break;
        }
      }
      if (!changed) return;
      const previous = state;
      state = { ...state, ...delta };
      for (const listener of Array.from(listeners)) listener(state, previous);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}
