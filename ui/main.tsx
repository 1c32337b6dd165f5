import { StrictMode, useEffect, useState, type ComponentType } from "react";
import { createRoot } from "react-dom/client";
import { applyTheme } from "./components/theme";
import { mainViewStartTasks, startAll } from "./state/startup/mainViewStart";
import { useScreen } from "./state/startup/useScreen";
import { useClientStore } from "./state/store";
import { LoadingPage } from "./screens/loading/LoadingPage";
import { SignInPage } from "./screens/auth/SignInPage";
import "./components/palette.css";
import "./components/controls.css";
import { isInsideHost } from "./host/bridge";

// The first screen is the sign-in or the loading screen, drawn from this file alone; the
// signed-in screens come as their own files, fetched at once while the user signs in or
// the data loads.
// Not a suspending lazy component: a revealed fallback holds its content back for a while.
let SignedIn: ComponentType | null = null;
const signedInFiles = import("./App").then((m) => {
  SignedIn = m.App;
  // The faces only the signed-in screens use (the italics of the topic placeholder, of
  // "изменено" and of emphasis) come with their files too: asked for by the main window's
  // first draw, their text would show late and the window be laid out again meanwhile.
  for (const face of ["italic 400 1em Inter", "italic 700 1em Inter"])
    void document.fonts?.load(face).catch(() => undefined);
});

/** The first screens here, the others from the signed-in screens' files. */
function Root() {
  const wanted = useScreen();
  const themeMode = useClientStore((s) => s.themeMode);
  useEffect(() => applyTheme(themeMode), [themeMode]);

  // Whatever comes after the first screens is drawn at once when its data is there (the
  // main window's frame first, its lists as they arrive).
  const signedIn = wanted !== "signIn" && wanted !== "loading";

  const [, setLoaded] = useState(SignedIn !== null);
  useEffect(() => {
    if (SignedIn === null) void signedInFiles.then(() => setLoaded(true));
  }, []);
  if (signedIn && SignedIn) return <SignedIn />;
  return wanted === "signIn" ? <SignInPage /> : <LoadingPage />;
}

// The theme is on the page before the first paint, so nothing flashes in the other one.
applyTheme(useClientStore.getState().themeMode);

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <Root />
    </StrictMode>,
  );
}

// Once per run, signed in or not. The features' tasks come with the signed-in screens'
// files (they plug parts of them in); the frame's own tasks start with them, so no loading
// answer arrives before a feature that follows it is listening.
void import("./screens/main/featureStart").then(({ featureStartTasks }) =>
  startAll([...mainViewStartTasks({ insideHost: isInsideHost }), ...featureStartTasks]),
);
