/**
 * What the features start with the main view, beside the frame's own tasks: each one
 * plugs itself into the realtime events and the loading it follows. A feature that has
 * something to start adds its entry here.
 */
import type { StartTask } from "../../state/startup/mainViewStart";
import { startUnreadTracking } from "../../unread/tracking";
import { startHome } from "../../home/start";
import { startPresence } from "../../presence/start";

export const featureStartTasks: StartTask[] = [
  { name: "unread tracking", start: startUnreadTracking },
  { name: "presence", start: startPresence },
  { name: "live direct messages", start: () => startHome() },
];
