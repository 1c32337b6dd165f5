import { useMainView } from "../../state/mainView";
import { sessionLifecycle } from "../../state/session";
import { navigation } from "../../state/startup/navigation";
import { useClientStore } from "../../state/store";
import { WelcomeScreen } from "./WelcomeScreen";

/** The welcome screen wired to the store; creating and joining plug in with their dialogs. */
export function WelcomePage() {
  const user = useClientStore((s) => s.user);
  const themeMode = useClientStore((s) => s.themeMode);
  const setThemeMode = useClientStore((s) => s.setThemeMode);
  const notice = useMainView((s) => s.notice);
  return (
    <WelcomeScreen
      userTag={user ? `${user.username}#${user.discriminator}` : ""}
      notice={notice}
      themeMode={themeMode}
      onThemeChange={setThemeMode}
      onLogout={() => void sessionLifecycle.logout()}
      onHome={() => navigation.goHome()}
    />
  );
}
