/**
 * Several changes of a store that belong together (the answers of one loading step) reach
 * its listeners as one change: the components that read the store are checked once, and
 * a listener that compares the new state with the previous one sees them all at once.
 */
import type { StoreApi } from "zustand";

type Listener<S> = (state: S, previous: S) => void;

const batchers = new WeakMap<object, (changes: () => void) => void>();

/**
 * The same store, whose listeners are told of the changes made inside {@link batch} once,
 * when the outermost batch ends, with the state from before the first of them. Outside a
 * batch every change is told at once, as before.
 */
export function withBatches<S>(store: StoreApi<S>): StoreApi<S> {
  const listeners = new Set<Listener<S>>();
  let depth = 0;
  let held: { previous: S } | null = null;

  const tell = (state: S, previous: S) => {
    for (const listener of listeners) listener(state, previous);
  };
  store.subscribe((state, previous) => {
    if (depth === 0) tell(state, previous);
    else held ??= { previous };
  });

  const run = (changes: () => void) => {
    depth++;
    try {
      changes();
    } finally {
      depth--;
      if (depth === 0 && held) {
        const { previous } = held;
        held = null;
        const state = store.getState();
        if (state !== previous) tell(state, previous);
      }
    }
  };

  const batched: StoreApi<S> = {
    ...store,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
  batchers.set(batched, run);
  return batched;
}

/**
 * Makes the changes `changes` makes to `store` one change for its listeners (a store made
 * without {@link withBatches} tells each one as it comes). Reads inside see every change
 * made so far.
 */
export function batch<S>(store: StoreApi<S>, changes: () => void): void {
  const run = batchers.get(store);
  if (run) run(changes);
  else changes();
}
