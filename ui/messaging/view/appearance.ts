/**
 * Chat zoom and message density: how the message list is drawn. Both outlive channel
 * changes and restarts; the settings overlay changes the density, the chat header's
 * menu the zoom.
 */
import { KEYS } from "../../state/keys";
import { readBoundedNumber, readText, writeNumber, writeText } from "../../state/settings";
import { persistentStorage, type SettingsStorage } from "../../state/storage";
import { createLocalStore, useLocalStore } from "../../state/localStore";

export type Density = "cozy" | "compact";

export const ZOOM_MIN = 0.85;
export const ZOOM_MAX = 1.25;
export const ZOOM_STEP = 0.05;

export interface ChatAppearance {
  zoom: number;
  density: Density;
}

/** One zoom step up or down, to two decimals and within 0.85–1.25. */
export function stepZoom(zoom: number, direction: 1 | -1): number {
  const next = Math.round((zoom + direction * ZOOM_STEP) * 100) / 100;
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, next));
}

export function readAppearance(storage: SettingsStorage): ChatAppearance {
  return {
    zoom: readBoundedNumber(KEYS.chatZoom, 1, ZOOM_MIN, ZOOM_MAX, storage),
    density: readText(KEYS.messageDensity, storage) === "compact" ? "compact" : "cozy",
  };
}

export function createAppearance(storage: SettingsStorage = persistentStorage) {
  const store = createLocalStore<ChatAppearance>(readAppearance(storage));
  // The zoom is written once at start, so a value brought into range is kept so.
  writeNumber(KEYS.chatZoom, store.getState().zoom, storage);
  return {
    store,
    zoom(direction: 1 | -1): void {
      const zoom = stepZoom(store.getState().zoom, direction);
      writeNumber(KEYS.chatZoom, zoom, storage);
      store.setState({ zoom });
    },
    setDensity(density: Density): void {
      writeText(KEYS.messageDensity, density, storage);
      store.setState({ density });
    },
  };
}

export const chatAppearance = createAppearance();

export const useChatAppearance = <T>(selector: (state: ChatAppearance) => T): T =>
  useLocalStore(chatAppearance.store, selector);
