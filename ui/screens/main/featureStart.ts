/**
 * What the features start with the main view, beside the frame's own tasks: each one
 * plugs itself into the realtime events and the loading it follows. A feature that has
 * something to start adds its entry here.
 */
import type { StartTask } from "../../state/startup/mainViewStart";
import { startUnreadTracking } from "../../unread/tracking";
import { startMessageActions } from "../../messaging/actions/start";
import { startNavigation } from "../../messaging/navigation/start";

export const featureStartTasks: StartTask[] = [
  { name: "unread tracking", start: startUnreadTracking },
  { name: "message actions", start: startMessageActions },
  { name: "navigation keys", start: () => startNavigation() },
];
