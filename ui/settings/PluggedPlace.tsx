import { createElement } from "react";
import { useSettingsPlace, type SettingsPlaces } from "./places";

/** Draws what a feature plugged into one place of the overlay, or nothing. */
export function PluggedPlace({ name }: { name: keyof SettingsPlaces }) {
  const component = useSettingsPlace(name);
  return component ? createElement(component) : null;
}
