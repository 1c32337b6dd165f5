import { sessionLifecycle } from "../../state/session";
import { navigation } from "../../state/startup/navigation";
import { useClientStore } from "../../state/store";
import type { ServerActions } from "../../servers/actions";
import { useWelcomeDialogs } from "../../servers/WelcomeDialogs";
import { WelcomeScreen } from "./WelcomeScreen";

/** The welcome screen wired to the store, with the server creation and joining dialogs. */
export function WelcomePage({ actions }: { actions?: ServerActions } = {}) {
  const user = useClientStore((s) => s.user);
  const themeMode = useClientStore((s) => s.themeMode);
  const setThemeMode = useClientStore((s) => s.setThemeMode);
  const notice = useClientStore((s) => s.notice);
  const welcome = useWelcomeDialogs(actions);
  return (
    <>
      <WelcomeScreen
        userTag={user ? `${user.username}#${user.discriminator}` : ""}
        notice={notice}
        themeMode={themeMode}
        onThemeChange={setThemeMode}
        onLogout={() => void sessionLifecycle.logout()}
        onHome={() => navigation.goHome()}
        onCreateServer={welcome.openTemplates}
        onJoinServer={welcome.openJoin}
      />
      {welcome.dialogs}
    </>
  );
}
