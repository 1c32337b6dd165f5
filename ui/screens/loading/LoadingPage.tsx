import { useMainView } from "../../state/mainView";
import { sessionLifecycle } from "../../state/session";
import { LoadingScreen } from "./LoadingScreen";

/** The loading screen wired to the session's profile load. */
export function LoadingPage() {
  const error = useMainView((s) => s.profileLoadError);
  return (
    <LoadingScreen
      error={error}
      onRetry={() => void sessionLifecycle.retryProfileLoad()}
      onLogout={() => void sessionLifecycle.logout()}
    />
  );
}
