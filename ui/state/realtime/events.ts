/**
 * The realtime envelope `{"op","d"}` decoded into typed events. Anything that is not a
 * text, not JSON, or lacks the members its op needs decodes to `null` and is ignored.
 */
import type {
  DmChannel,
  DmMessage,
  Message,
  PinnedMessage,
  ReactionSummary,
} from "../../api/records";

export type RealtimeEvent =
  | { kind: "pin"; pin: PinnedMessage }
  | { kind: "unpin"; channelId: string; messageId: string }
  | {
      kind: "presence";
      userId: string;
      activityName: string | null;
      streaming: boolean;
      status: string | null;
    }
  | { kind: "online"; userId: string; online: boolean }
  | { kind: "typing"; channelId: string; userId: string; username: string }
  /** A message of a direct conversation the user belongs to. */
  | { kind: "dm-message"; dmId: string; message: DmMessage }
  /** A conversation someone else started with the user. */
  | { kind: "dm-create"; dm: DmChannel }
  /** A message's reactions as its reader sees them (`reacted_by_me` is the reader's). */
  | { kind: "reactions"; channelId: string; messageId: string; reactions: ReactionSummary[] }
  /** `message.create`, `message.update`, `message.delete` and any other op with a message. */
  | { op: string; kind: "message"; message: Message };

type Obj = Record<string, unknown>;

const isObject = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const isText = (v: unknown): v is string => typeof v === "string";

export function decodeEvent(data: unknown): RealtimeEvent | null {
  if (!isText(data)) return null;
  let value: unknown;
  try {
    value = JSON.parse(data);
  } catch {
    return null;
  }
  if (!isObject(value) || !isText(value.op) || !isObject(value.d)) return null;
  const { op, d } = value;

  switch (op) {
    case "message.pin": {
      const pin = d.pinned_message;
      if (!isObject(pin) || !isText(pin.message_id) || !isText(pin.channel_id)) return null;
      return { kind: "pin", pin: pin as unknown as PinnedMessage };
    }
    case "message.unpin":
      if (!isText(d.channel_id) || !isText(d.message_id)) return null;
      return { kind: "unpin", channelId: d.channel_id, messageId: d.message_id };
    case "presence.update": {
      const activity = d.activity_name;
      if (!isText(d.user_id) || typeof d.streaming !== "boolean") return null;
      if (activity !== null && !isText(activity)) return null;
      const status = d.status === undefined || d.status === null ? null : d.status;
      if (status !== null && !isText(status)) return null;
      return {
        kind: "presence",
        userId: d.user_id,
        activityName: activity,
        streaming: d.streaming,
        status,
      };
    }
    case "presence.online":
      if (!isText(d.user_id) || typeof d.online !== "boolean") return null;
      return { kind: "online", userId: d.user_id, online: d.online };
    case "typing.start":
      if (!isText(d.channel_id) || !isText(d.user_id) || !isText(d.username)) return null;
      return { kind: "typing", channelId: d.channel_id, userId: d.user_id, username: d.username };
    case "dm.message.create": {
      const message = d.message;
      if (!isObject(message) || !isText(message.id) || !isText(message.dm_id)) return null;
      if (!isText(message.author_id) || !isText(message.content)) return null;
      return { kind: "dm-message", dmId: message.dm_id, message: message as unknown as DmMessage };
    }
    case "dm.create": {
      const dm = d.dm;
      if (!isObject(dm) || !isText(dm.id) || !isText(dm.kind)) return null;
      return { kind: "dm-create", dm: dm as unknown as DmChannel };
    }
    case "message.reactions": {
      if (!isText(d.channel_id) || !isText(d.message_id) || !Array.isArray(d.reactions))
        return null;
      const reactions = d.reactions.filter(
        (r): r is ReactionSummary =>
          isObject(r) &&
          isText(r.emoji_name) &&
          typeof r.count === "number" &&
          typeof r.reacted_by_me === "boolean",
      );
      return { kind: "reactions", channelId: d.channel_id, messageId: d.message_id, reactions };
    }
    default: {
      const message = d.message;
      if (!isObject(message) || !isText(message.id) || !isText(message.channel_id)) return null;
      // A delete reads only the ids; every other op adds or replaces a whole message.
      if (op !== "message.delete" && (!isText(message.author_id) || !isText(message.content)))
        return null;
      const attachments = Array.isArray(message.attachments) ? message.attachments : [];
      return { op, kind: "message", message: { ...message, attachments } as unknown as Message };
    }
  }
}
