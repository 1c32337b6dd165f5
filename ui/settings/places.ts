/**
 * Tab contents that other features provide, plugged in when the main view starts (the
 * screen binds each feature's state to the settings' own tab components).
 */
import type { ComponentType } from "react";
import { createLocalStore, useLocalStore } from "../state/localStore";

export interface SettingsPlaces {
  /** The notifications tab's fields. */
  notifications?: ComponentType;
  /** The voice and video tab's contents. */
  voice?: ComponentType;
  /** The game-detection switch of the profile tab. */
  gameDetection?: ComponentType;
}

const places = createLocalStore<SettingsPlaces>({});

/** Fills one place; returns the way to empty it again. */
export function plugSettingsPlace<K extends keyof SettingsPlaces>(
  name: K,
  component: NonNullable<SettingsPlaces[K]>,
): () => void {
  places.setState({ [name]: component } as Partial<SettingsPlaces>);
  return () => {
    if (places.getState()[name] === component)
      places.setState({ [name]: undefined } as Partial<SettingsPlaces>);
  };
}

export const useSettingsPlace = <K extends keyof SettingsPlaces>(name: K): SettingsPlaces[K] =>
  useLocalStore(places, (s) => s[name]);
