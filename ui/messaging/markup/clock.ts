/**
 * The one clock of relative timestamps ("5 минут назад"): it moves every 30 s, and only
 * the texts that show such a timestamp follow it, so a list of a thousand messages does
 * not draw every row again twice a minute.
 */
import { useSyncExternalStore } from "react";

export const CLOCK_STEP_MS = 30_000;

let now = Date.now();
const listeners = new Set<() => void>();
let timer: ReturnType<typeof setInterval> | null = null;

function subscribe(listener: () => void): () => void {
  if (listeners.size === 0) {
    now = Date.now();
    timer = setInterval(() => {
      now = Date.now();
      listeners.forEach((l) => l());
    }, CLOCK_STEP_MS);
  }
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0 && timer !== null) {
      clearInterval(timer);
      timer = null;
    }
  };
}

const still = () => () => undefined;
const unfollowed = () => 0;
// Without a running clock the first reader still gets the present (to the second, so
// that two reads during one draw agree).
const current = () => {
  if (timer === null) now = Date.now() - (Date.now() % 1000);
  return now;
};

/** The clock's time when `follow` is set (re-drawn as it moves), otherwise 0 and never moving. */
export function useMarkupClock(follow: boolean): number {
  const read = follow ? current : unfollowed;
  return useSyncExternalStore(follow ? subscribe : still, read, read);
}
