/**
 * What the features start with the main view, beside the frame's own tasks: each one
 * plugs itself into the realtime events and the loading it follows. A feature that has
 * something to start adds its entry here.
 */
import type { StartTask } from "../../state/startup/mainViewStart";
import { startUnreadTracking } from "../../unread/tracking";
import { followWindowTheme } from "../../host/bridge";
import { clientStore } from "../../state/store";

export const featureStartTasks: StartTask[] = [
  { name: "unread tracking", start: startUnreadTracking },
  { name: "window theme", start: () => followWindowTheme(clientStore) },
];
