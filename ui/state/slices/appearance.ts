import type { ThemeMode } from "../../components/theme";
import type { Slice } from "./slice";

/** Which layout the main window shows. */
export type Zone = "server" | "home" | "settings";

/** How the window looks and which layout it shows; the machine's, not the account's. */
export interface AppearanceFields {
  themeMode: ThemeMode;
  activeZone: Zone;
  voiceFocusOpen: boolean;
}

export interface AppearanceActions {
  setThemeMode(mode: ThemeMode): void;
  setActiveZone(zone: Zone): void;
  setVoiceFocusOpen(open: boolean): void;
}

export const appearanceSlice: Slice<AppearanceFields, AppearanceActions> = {
  name: "appearance",
  account: false,
  initial: (stored) => ({
    themeMode: stored.themeMode,
    activeZone: "server",
    voiceFocusOpen: false,
  }),
  actions: ({ set, persist }) => ({
    setThemeMode(themeMode) {
      persist("themeMode", themeMode);
      set({ themeMode });
    },
    setActiveZone: (activeZone) => set({ activeZone }),
    setVoiceFocusOpen: (voiceFocusOpen) => set({ voiceFocusOpen }),
  }),
};
