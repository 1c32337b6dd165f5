import { useEffect } from "react";
import { applyTheme } from "./components/theme";
import { LoadingPage } from "./screens/loading/LoadingPage";
import { MainView } from "./screens/main/MainView";
import { SignInPage } from "./screens/auth/SignInPage";
import { WelcomePage } from "./screens/welcome/WelcomePage";
import { useScreen } from "./state/startup/useScreen";
import { useClientStore } from "./state/store";

/** Shows the screen the session and the loaded data call for, in the chosen theme. */
export function App() {
  const screen = useScreen();
  const themeMode = useClientStore((s) => s.themeMode);
  useEffect(() => applyTheme(themeMode), [themeMode]);

  switch (screen) {
    case "signIn":
      return <SignInPage />;
    case "loading":
      return <LoadingPage />;
    case "welcome":
      return <WelcomePage />;
    case "main":
      return <MainView />;
  }
}
