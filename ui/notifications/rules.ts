/**
 * The notification rules as plain functions: which mode a channel follows, whether it is
 * muted, whether a message mentions the user, and whether a new message notifies.
 */
import type { Channel, Message } from "../api/records";
import type { NotificationMode } from "../state/settings";

export type { NotificationMode };

/** Labels of the modes in choices ("Все") and inside texts ("все"). */
export const MODE_CHOICES: readonly { value: NotificationMode; label: string }[] = [
  { value: "all", label: "Все" },
  { value: "mentions", label: "Упоминания" },
  { value: "none", label: "Ничего" },
];

export const MODE_TEXT: Record<NotificationMode, string> = {
  all: "все",
  mentions: "упоминания",
  none: "ничего",
};

/** `all` → `mentions` → `none` → `all`. */
export function nextMode(mode: NotificationMode): NotificationMode {
  return mode === "all" ? "mentions" : mode === "mentions" ? "none" : "all";
}

/** What the rules know of the user's notification settings. */
export interface NotificationSettings {
  mode: NotificationMode;
  serverOverrides: Readonly<Record<string, NotificationMode>>;
  channelOverrides: Readonly<Record<string, NotificationMode>>;
  /** {@link muteKey} → end of the mute in ms since 1970, or 0 for "until lifted". */
  mutes: Readonly<Record<string, number>>;
  suppressMassMentions: boolean;
}

/** What a mute or an override applies to. */
export interface Target {
  kind: "server" | "channel";
  id: string;
}

/**
 * Where a target's mute is kept: "server:" or "channel:" and its id. The service numbers
 * servers and channels separately, so a bare id could name a server and a channel at
 * once, and muting the one would silence the other.
 */
export function muteKey(target: Target): string {
  return `${target.kind}:${target.id}`;
}

/** A mute holds when it has no end (0) or its end lies after `now`. */
export function muteActive(
  mutes: NotificationSettings["mutes"],
  target: Target,
  now: number,
): boolean {
  const end = mutes[muteKey(target)];
  return end !== undefined && (end === 0 || end > now);
}

/** The mutes without the entries that have ended; the same object when none has. */
export function sweepMutes(
  mutes: Readonly<Record<string, number>>,
  now: number,
): Readonly<Record<string, number>> {
  const kept = Object.entries(mutes).filter(([, end]) => end === 0 || end > now);
  return kept.length === Object.keys(mutes).length ? mutes : Object.fromEntries(kept);
}

/**
 * A channel's mode: its own override, else its server's (when the server is known),
 * else the global mode.
 */
export function effectiveMode(
  settings: NotificationSettings,
  channelId: string,
  serverId: string | null,
): NotificationMode {
  return (
    settings.channelOverrides[channelId] ??
    (serverId !== null ? settings.serverOverrides[serverId] : undefined) ??
    settings.mode
  );
}

/** A server's mode: its override, else the global mode. */
export function serverMode(settings: NotificationSettings, serverId: string): NotificationMode {
  return settings.serverOverrides[serverId] ?? settings.mode;
}

/** The channel's own mute, or its server's when the server is known. */
export function channelMuted(
  settings: NotificationSettings,
  channelId: string,
  serverId: string | null,
  now: number,
): boolean {
  return (
    muteActive(settings.mutes, { kind: "channel", id: channelId }, now) ||
    (serverId !== null && muteActive(settings.mutes, { kind: "server", id: serverId }, now))
  );
}

/** The signed-in user as the mention test sees them. */
export interface Reader {
  id: string;
  username: string;
}

/**
 * A personal mention ("<@id>" or "@username", plain containment in any letter case), or
 * "@everyone"/"@here" while mass mentions are not suppressed.
 */
export function mentionsUser(
  content: string,
  reader: Reader,
  suppressMassMentions: boolean,
): boolean {
  const text = content.toLowerCase();
  const personal =
    text.includes(`<@${reader.id.toLowerCase()}>`) ||
    (reader.username !== "" && text.includes(`@${reader.username.toLowerCase()}`));
  if (personal) return true;
  const mass = text.includes("@everyone") || text.includes("@here");
  return mass && !suppressMassMentions;
}

/** "@silent" followed by white space at the very start, in any letter case. */
export function isSilent(content: string): boolean {
  return /^@silent\s/i.test(content);
}

/** Everything the decision reads at the moment a message arrives. */
export interface DecisionInput {
  message: Pick<Message, "author_id" | "channel_id" | "content">;
  reader: Reader;
  /** The own presence status is "dnd". */
  doNotDisturb: boolean;
  settings: NotificationSettings;
  /** The channel's server, when one of the loaded channel lists holds the channel. */
  serverId: string | null;
  now: number;
}

/**
 * Whether a new message should notify, in the order: own message, do not disturb,
 * silent message, muted channel, then the channel's mode with the mention test.
 */
export function shouldNotify({
  message,
  reader,
  doNotDisturb,
  settings,
  serverId,
  now,
}: DecisionInput): boolean {
  if (message.author_id === reader.id) return false;
  if (doNotDisturb) return false;
  if (isSilent(message.content)) return false;
  if (channelMuted(settings, message.channel_id, serverId, now)) return false;
  const mode = effectiveMode(settings, message.channel_id, serverId);
  if (mode === "none") return false;
  if (mode === "mentions")
    return mentionsUser(message.content, reader, settings.suppressMassMentions);
  return true;
}

/** The longest message text a notification shows. */
export const BODY_LIMIT = 140;

/** Title, body and tag of a message's notification. */
export function notificationContent(
  message: Pick<Message, "channel_id" | "content">,
  channel: Pick<Channel, "name"> | null,
): { title: string; body: string; tag: string } {
  return {
    title: channel ? `#${channel.name}` : "Новое сообщение",
    // Cut by code points, so an emoji at the edge is not split into half a pair.
    body:
      message.content === ""
        ? "Новое сообщение в Зельво"
        : Array.from(message.content).slice(0, BODY_LIMIT).join(""),
    tag: `zelvo:${message.channel_id}`,
  };
}

/** Mute durations offered, in order; `null` mutes until lifted (stored as 0). */
export const MUTE_DURATIONS: readonly { label: string; ms: number | null }[] = [
  { label: "На 15 минут", ms: 900_000 },
  { label: "На 1 час", ms: 3_600_000 },
  { label: "На 3 часа", ms: 10_800_000 },
  { label: "На 8 часов", ms: 28_800_000 },
  { label: "На 24 часа", ms: 86_400_000 },
  { label: "До включения", ms: null },
];

/** "до включения", or "до HH:MM" in local time (24-hour clock, no date). */
export function muteLabel(end: number): string {
  if (end === 0) return "до включения";
  const at = new Date(end);
  const two = (n: number) => String(n).padStart(2, "0");
  return `до ${two(at.getHours())}:${two(at.getMinutes())}`;
}
