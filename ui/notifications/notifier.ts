/**
 * Desktop notifications of new messages: the decision, the permission step and the
 * notification, whose click opens the message's channel.
 */
import type { Channel, Message, PresenceStatus } from "../api/records";
import type { LocalStore } from "../state/localStore";
import { ensurePermission, type NotificationFacility } from "./desktop";
import { notificationContent, shouldNotify, type NotificationSettings, type Reader } from "./rules";

/** A channel as the loaded channel lists know it. */
export interface KnownChannel {
  channel: Channel;
  serverId: string;
}

export interface NotifierDeps {
  settings: LocalStore<NotificationSettings>;
  /** The signed-in user, read when a message arrives. */
  reader(): Reader | null;
  presenceStatus(): PresenceStatus;
  /** The channel in any loaded channel list (not only the open server's), or none. */
  findChannel(channelId: string): KnownChannel | null;
  facility(): NotificationFacility | undefined;
  showNotice(text: string): void;
  /** Brings the window forward, opens the channel and clears its unread mark. */
  openChannel(channelId: string): void;
  now(): number;
}

export interface Notifier {
  /** Decides on one new message and shows its notification; resolves once done. */
  notify(message: Message): Promise<void>;
}

export function createNotifier(deps: NotifierDeps): Notifier {
  return {
    async notify(message) {
      const reader = deps.reader();
      if (!reader) return;
      const known = deps.findChannel(message.channel_id);
      const notify = shouldNotify({
        message,
        reader,
        doNotDisturb: deps.presenceStatus() === "dnd",
        settings: deps.settings.getState(),
        serverId: known?.serverId ?? null,
        now: deps.now(),
      });
      if (!notify) return;
      const facility = deps.facility();
      if (!(await ensurePermission(facility, deps.showNotice)) || !facility) return;
      const { title, body, tag } = notificationContent(message, known?.channel ?? null);
      const shown = facility.show(title, { body, tag });
      shown.onclick = () => {
        deps.openChannel(message.channel_id);
        shown.close();
      };
    },
  };
}
