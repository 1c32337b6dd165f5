/**
 * The "server created" dialog outlives the welcome screen that opened it: the new server
 * replaces that screen with the main window, so its state lives here, not in a component.
 */
import { createLocalStore, useLocalStore } from "../state/localStore";

export interface CreatedServer {
  name: string;
  code: string;
}

const createdServer = createLocalStore<{ current: CreatedServer | null }>({ current: null });

export function showCreatedServer(value: CreatedServer | null): void {
  createdServer.setState({ current: value });
}

export function useCreatedServer(): CreatedServer | null {
  return useLocalStore(createdServer, (s) => s.current);
}
