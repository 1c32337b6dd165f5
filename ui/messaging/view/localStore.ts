/** A small observable state for the message view's own modules, read by components through a hook. */
import { useSyncExternalStore } from "react";

export interface LocalStore<T> {
  getState(): T;
  setState(patch: Partial<T>): void;
  subscribe(listener: () => void): () => void;
}

export function createLocalStore<T extends object>(initial: T): LocalStore<T> {
  let state = initial;
  const listeners = new Set<() => void>();
  return {
    getState: () => state,
    setState(patch) {
      state = { ...state, ...patch };
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** Reads a slice in a component; the slice must be a stable value (a field, not a new object). */
export function useLocalStore<T, U>(store: LocalStore<T>, select: (state: T) => U): U {
  return useSyncExternalStore(store.subscribe, () => select(store.getState()));
}
