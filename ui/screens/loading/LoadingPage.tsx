import { useClientStore } from "../../state/store";
import { sessionLifecycle } from "../../state/session";
import { LoadingScreen } from "./LoadingScreen";

/** The loading screen wired to the session's profile load. */
export function LoadingPage() {
  const error = useClientStore((s) => s.profileLoadError);
  return (
    <LoadingScreen
      error={error}
      onRetry={() => void sessionLifecycle.retryProfileLoad()}
      onLogout={() => void sessionLifecycle.logout()}
    />
  );
}
