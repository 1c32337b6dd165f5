/** The two colour themes and how the page shows them. */
export type ThemeMode = "dark" | "light";

/** Persisted key of the chosen theme. */
export const THEME_KEY = "zelvo_theme";

/** Reads the stored theme: `dark` only when stored as such, otherwise `light`. */
export function readThemeMode(storage: Pick<Storage, "getItem">): ThemeMode {
  return storage.getItem(THEME_KEY) === "dark" ? "dark" : "light";
}

/** Marks the page root so the palette and the browser's own controls follow the theme. */
export function applyTheme(mode: ThemeMode, root: HTMLElement = document.documentElement): void {
  root.dataset.theme = mode;
  root.style.colorScheme = mode;
}
