import { useState } from "react";
import { api } from "../../api/endpoints";
import { sessionFromTokens } from "../../api/session";
import { noticeLine } from "../../state/notice";
import { useClientStore } from "../../state/store";
import { SignInForm } from "./SignInForm";
import { SignInScreen } from "./SignInScreen";
import { createSignInModel } from "./signIn";

/** The sign-in screen wired to the service; its state goes when the screen goes. */
export function SignInPage() {
  const [model] = useState(() =>
    createSignInModel({
      api,
      startSession: (pair) => useClientStore.getState().setSession(sessionFromTokens(pair)),
      notice: noticeLine,
    }),
  );
  const notice = useClientStore((s) => s.notice);
  const themeMode = useClientStore((s) => s.themeMode);
  const setThemeMode = useClientStore((s) => s.setThemeMode);
  return (
    <SignInScreen themeMode={themeMode} onThemeChange={setThemeMode}>
      <SignInForm model={model} notice={notice} />
    </SignInScreen>
  );
}
