/**
 * The "server created" dialog outlives the welcome screen that opened it: the new server
 * replaces that screen with the main window, so its state lives here, not in a component.
 */
import { useSyncExternalStore } from "react";

export interface CreatedServer {
  name: string;
  code: string;
}

let current: CreatedServer | null = null;
const listeners = new Set<() => void>();

export function showCreatedServer(value: CreatedServer | null): void {
  current = value;
  for (const listener of [...listeners]) listener();
}

export function useCreatedServer(): CreatedServer | null {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => current,
  );
}
