import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { applyTheme } from "./components/theme";
import { mainViewStartTasks, startAll } from "./state/startup/mainViewStart";
import { useClientStore } from "./state/store";
import "./components/palette.css";
import "./components/controls.css";

// The theme is on the page before the first paint, so nothing flashes in the other one.
applyTheme(useClientStore.getState().themeMode);

// Once per run, signed in or not. The desktop host serves the page from its own scheme.
startAll(mainViewStartTasks({ insideHost: () => window.location.protocol === "zelvo:" }));

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
