import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { applyTheme } from "./components/theme";
import { mainViewStartTasks, startAll } from "./state/startup/mainViewStart";
import { useClientStore } from "./state/store";
import "./components/palette.css";
import "./components/controls.css";
import { isInsideHost } from "./host/bridge";
import { featureStartTasks } from "./screens/main/featureStart";

// The theme is on the page before the first paint, so nothing flashes in the other one.
applyTheme(useClientStore.getState().themeMode);

// Once per run, signed in or not.
startAll([...mainViewStartTasks({ insideHost: isInsideHost }), ...featureStartTasks]);

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
