/** Which screen the window shows, decided anew on every change. */

export type ScreenName = "signIn" | "loading" | "welcome" | "main";

export interface ScreenInputs {
  signedIn: boolean;
  hasUser: boolean;
  serverCount: number;
  zone: "server" | "home" | "settings";
}

export function chooseScreen(s: ScreenInputs): ScreenName {
  if (!s.signedIn) return "signIn";
  // Only the first load of a session shows the loading screen: a later one (a token
  // refresh) runs behind the main window, which keeps its dialogs, text and scroll.
  if (!s.hasUser) return "loading";
  // Without servers there is nothing to show but the home zone.
  if (s.serverCount === 0 && s.zone !== "home") return "welcome";
  return "main";
}
