import { useState } from "react";
import { SignInScreen } from "./screens/auth/SignInScreen";
import { applyTheme, readThemeMode, THEME_KEY, type ThemeMode } from "./components/theme";

/** Chooses the screen; for now the sign-in frame is the only one. */
export function App() {
  const [themeMode, setThemeMode] = useState<ThemeMode>(() => readThemeMode(localStorage));

  const changeTheme = (mode: ThemeMode) => {
    localStorage.setItem(THEME_KEY, mode);
    applyTheme(mode);
    setThemeMode(mode);
  };

  return <SignInScreen themeMode={themeMode} onThemeChange={changeTheme} />;
}
