/**
 * Small stores for state that one feature keeps to itself (the composer, the message
 * view, the sign-in form, the panel widths, …). They are plain zustand stores without
 * React, so the feature's logic can be tested without a DOM; components read them
 * through {@link useLocalStore}.
 */
import { createStore, useStore, type StoreApi } from "zustand";

export type LocalStore<T> = StoreApi<T>;

/** A store holding `initial`; `setState` merges a patch into it. */
export function createLocalStore<T extends object>(initial: T): LocalStore<T> {
  return createStore<T>()(() => initial);
}

/** Reads a slice in a component; the slice must be a stable value (a field, not a new object). */
export function useLocalStore<T, U>(store: LocalStore<T>, select: (state: T) => U): U {
  return useStore(store, select);
}
