import type { StoreApi } from "zustand";
import { onAccessTokenChange, type ClientState } from "../store";
import { emit, frameHooks } from "./hooks";

/**
 * Runs `onToken` for the stored access token at once and for every new non-empty one:
 * the friends step and the listeners of {@link frameHooks.tokenChanged}.
 */
export function followToken(
  store: StoreApi<ClientState>,
  onToken: (token: string) => void,
): () => void {
  const run = (token: string) => {
    onToken(token);
    emit(frameHooks.tokenChanged, token);
  };
  const stored = store.getState().session?.accessToken;
  if (stored) run(stored);
  return onAccessTokenChange(store, (token) => {
    if (token) run(token);
  });
}
