/**
 * What the features start with the main view, beside the frame's own tasks: each one
 * plugs itself into the realtime events and the loading it follows. A feature that has
 * something to start adds its entry here.
 */
import type { StartTask } from "../../state/startup/mainViewStart";
import { startUnreadTracking } from "../../unread/tracking";
import { startMessageActions } from "../../messaging/actions/start";
import { plugChatSlot } from "../../messaging/view/slots";
import { startNavigation } from "../../messaging/navigation/start";
import { startHome } from "../../home/start";
import { startPresence } from "../../presence/start";
import { homeActions } from "./regions/HomeArea";

export const featureStartTasks: StartTask[] = [
  { name: "unread tracking", start: startUnreadTracking },
  { name: "message actions", start: startMessageActions },
  { name: "navigation keys", start: () => startNavigation() },
  { name: "presence", start: startPresence },
  { name: "live direct messages", start: () => startHome() },
  {
    name: "profile card from message authors",
    start: () => plugChatSlot("openProfile", (userId) => void homeActions.openProfile(userId)),
  },
];
