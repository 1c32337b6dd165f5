import type { StoreApi } from "zustand";
import { failureText } from "../api/request";
import { clientStore, type ClientState } from "./store";
import { systemTimers, type TimerId, type Timers } from "./timers";

/**
 * The five ways a failed operation reaches the user, in one place:
 * - the notice line: {@link showFailureNotice} (or {@link showNotice} for a text),
 * - a transient notice: {@link showTransientNotice},
 * - a local error line in the open form or dialog: {@link localErrorText},
 * - ignored (background calls): {@link ignoreFailure},
 * - not handled (the operation just stops): {@link stopOnFailure}.
 */

/** How long a transient notice stays unless its caller names another delay. */
export const TRANSIENT_NOTICE_MS = 4_000;

/** The main view's notice line with its single transient timer. */
export interface NoticeLine {
  /** Shows a text until something replaces or clears it. */
  show(text: string): void;
  /** Shows a failure's text, or `fallback` when it carries none. */
  showFailure(failure: unknown, fallback: string): void;
  /** Shows a text and clears it after `ms`; cancels the timer of an earlier one. */
  showTransient(text: string, ms?: number): void;
  /** When a transient notice is running: cancels its timer and clears the line at once. */
  endTransient(): void;
  /** Clears the line. */
  clear(): void;
}

export function createNoticeLine(
  store: StoreApi<ClientState>,
  timers: Timers = systemTimers,
): NoticeLine {
  let timer: TimerId | null = null;

  const cancelTimer = () => {
    if (timer === null) return;
    timers.clearTimeout(timer);
    timer = null;
  };
  // A text shown by these helpers is no longer the transient one: its timer must not clear it.
  const set = (text: string | null) => {
    cancelTimer();
    store.getState().setNotice(text);
  };

  return {
    show: (text) => set(text),
    showFailure: (failure, fallback) => set(failureText(failure, fallback)),
    showTransient(text, ms = TRANSIENT_NOTICE_MS) {
      set(text);
      timer = timers.setTimeout(() => {
        timer = null;
        // Only the text this notice showed goes; one set since then in another way stays.
        if (store.getState().notice === text) store.getState().setNotice(null);
      }, ms);
    },
    endTransient() {
      if (timer === null) return;
      set(null);
    },
    clear: () => set(null),
  };
}

/** The notice line of this run. */
export const noticeLine: NoticeLine = createNoticeLine(clientStore);

/** Shows a text on the notice line until replaced or cleared. */
export const showNotice = (text: string): void => noticeLine.show(text);

/** The notice-line way: the failure's text, or the caller's fallback when it has none. */
export const showFailureNotice = (failure: unknown, fallback: string): void =>
  noticeLine.showFailure(failure, fallback);

/** The transient way: the line clears itself after `ms` (4,000 ms by default). */
export const showTransientNotice = (text: string, ms?: number): void =>
  noticeLine.showTransient(text, ms);

/** Selecting a channel ends a running transient notice at once. */
export const endTransientNotice = (): void => noticeLine.endTransient();

/** Clears the notice line. */
export const clearNotice = (): void => noticeLine.clear();

/** The local-error way: the text a form or dialog keeps in its own error box. */
export function localErrorText(failure: unknown, fallback: string): string {
  return failureText(failure, fallback);
}

/** The ignored way (background calls): the failure is swallowed; yields `undefined` then. */
export function ignoreFailure<T>(operation: Promise<T>): Promise<T | undefined> {
  return operation.catch(() => undefined);
}

/**
 * The not-handled way: the operation stops at the failed call, nothing it would have
 * changed afterwards changes and nothing is shown. `then` runs only on success.
 */
export function stopOnFailure<T>(operation: Promise<T>, then: (value: T) => void): Promise<void> {
  return operation.then(then, () => undefined);
}
