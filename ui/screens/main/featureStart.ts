/**
 * What the features start with the main view, beside the frame's own tasks: each one
 * plugs itself into the realtime events and the loading it follows. A feature that has
 * something to start adds its entry here.
 */
import type { StartTask } from "../../state/startup/mainViewStart";
import { startUnreadTracking } from "../../unread/tracking";
import { announcements } from "../../announcements/announcements";
import { AnnouncementList } from "../../announcements/AnnouncementList";
import { plugChatSlot } from "../../messaging/view/slots";
import { sessionList } from "../../settings/sessions";
import { support } from "../../support/support";
import { startMessageActions } from "../../messaging/actions/start";
import { startNavigation } from "../../messaging/navigation/start";
import { followWindowTheme } from "../../host/bridge";
import { clientStore } from "../../state/store";
import { startHome } from "../../home/start";
import { startPresence } from "../../presence/start";
import { homeActions } from "./regions/HomeArea";
import { startActivityAndNotifications } from "./activityAndNotifications";
import { startVoiceFeature } from "./voiceStart";
import { startVoiceSettings } from "../../settings/voice/start";
import { voice } from "../../voice/session";
import { captureKey, pttKeyLabel } from "../../voice/pushToTalk";
import { QUALITIES } from "../../voice/screenSettings";

export const featureStartTasks: StartTask[] = [
  { name: "unread tracking", start: startUnreadTracking },
  { name: "window theme", start: () => followWindowTheme(clientStore) },
  {
    name: "client bootstrap and announcements",
    start: () => {
      void announcements.load();
      return plugChatSlot("Announcements", AnnouncementList);
    },
  },
  { name: "stored support ticket", start: () => support.start() },
  { name: "session list follows sign-out", start: () => sessionList.follow() },
  { name: "message actions", start: startMessageActions },
  { name: "navigation keys", start: () => startNavigation() },
  { name: "presence", start: startPresence },
  { name: "live direct messages", start: () => startHome() },
  { name: "game detection and desktop notifications", start: startActivityAndNotifications },
  { name: "voice", start: startVoiceFeature },
  {
    name: "voice and video settings",
    start: () => startVoiceSettings(voice, { captureKey, keyLabel: pttKeyLabel }, QUALITIES),
  },
  {
    name: "profile card from message authors",
    start: () => plugChatSlot("openProfile", (userId) => void homeActions.openProfile(userId)),
  },
];
