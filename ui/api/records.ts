/**
 * The service's JSON records, with the member names exactly as the service sends them.
 * Ids are strings compared exactly; times are ISO 8601 texts (null or absent: never).
 */

/** Id issued by the service; never parsed. */
export type Id = string;

/** ISO 8601 date-time text with a zone. */
export type Time = string;

/** Answer of `login`, `verifyEmail` and `refresh`. */
export interface TokenPair {
  access_token: string;
  refresh_token: string;
}

/** Answer of `register`: a development service returns the code it would have mailed. */
export interface RegisterAnswer {
  dev_verification_code?: string | null;
}

/** Answer of `resendVerificationEmail`. */
export interface ResendVerificationAnswer {
  dev_code?: string | null;
}

/** Answer of `forgotPassword`. */
export interface ForgotPasswordAnswer {
  dev_reset_token?: string | null;
}

/** The signed-in account. */
export interface User {
  id: Id;
  username: string;
  discriminator: string;
  email: string;
  avatar_url: string | null;
  banner_url: string | null;
  bio: string | null;
}

/** Another user as the profile card shows them. */
export interface UserProfile {
  id: Id;
  username: string;
  discriminator: string;
  avatar_url: string | null;
  banner_url: string | null;
  bio: string | null;
  created_at: Time;
  server_count: number;
  status: string;
}

/** One of the account's sessions on the service. */
export interface LoginSession {
  id: Id;
  created_at: Time;
  expires_at: Time;
  rotated_at: Time | null;
}

/** Unread mentions of the user in one channel; channels without mentions may be missing. */
export interface MentionCount {
  channel_id: Id;
  count: number;
}

/** The one set of presence values shared by the tray, the store and the realtime events. */
export type PresenceStatus = "online" | "idle" | "dnd" | "offline";

/** Body of `updatePresence`. */
export interface PresenceUpdate {
  activity_name: string | null;
  streaming: boolean;
  status: PresenceStatus;
}

/** A friend; presence comes from elsewhere, never from this record. */
export interface Friend {
  id: Id;
  username: string;
  discriminator: string;
}

/** An incoming or outgoing friend request (incoming when `recipient_id` is the user). */
export interface FriendRequest {
  id: Id;
  requester_id: Id;
  requester_username: string;
  requester_discriminator: string;
  recipient_id: Id;
  recipient_username: string;
  recipient_discriminator: string;
}

/** A user the signed-in user has blocked. */
export interface BlockedUser {
  id: Id;
  username: string;
  discriminator: string;
}

/** A direct (one-to-one) or group conversation; `kind` `group` marks a group. */
export interface DmChannel {
  id: Id;
  kind: string;
  name?: string | null;
  friend_id?: Id | null;
  friend_username?: string | null;
  friend_discriminator?: string | null;
}

/** A message of a direct conversation; further Message members may be present. */
export interface DmMessage {
  id: Id;
  author_id: Id;
  content: string;
}

/** A server (community), in the order the server rail shows them. */
export interface Server {
  id: Id;
  name: string;
  description: string | null;
  icon_url: string | null;
  banner_url: string | null;
  owner_id: Id;
}

/** A role of a server; `@everyone` stands for all members. */
export interface Role {
  id: Id;
  name: string;
  color: string | null;
}

/** A member of a server. */
export interface Member {
  user_id: Id;
  username: string;
  discriminator: string;
  nickname: string | null;
  avatar_url: string | null;
  member_avatar_url: string | null;
  role_ids: Id[];
  server_muted: boolean;
  server_deafened: boolean;
}

/** The signed-in user's own profile on one server. */
export interface MemberProfile {
  nickname: string | null;
  avatar_url: string | null;
}

/** Where and with what to join a voice channel's media room. */
export interface VoiceToken {
  url: string;
  token: string;
}

/** The three kinds of channel. */
export type ChannelType = "text" | "voice" | "category";

/** A channel of a server, listed in ascending `position`. */
export interface Channel {
  id: Id;
  server_id: Id;
  name: string;
  channel_type: ChannelType;
  position: number;
  topic: string | null;
  slowmode_seconds: number;
  is_nsfw: boolean;
  allowed_role_id: Id | null;
}

/** Answer of `createInvite`. */
export interface Invite {
  code: string;
}

/** A stored file attached to a message. */
export interface Attachment {
  id: Id;
  file_name: string;
  content_type: string;
  size_bytes: number;
  storage_url: string;
}

/** A message of a server channel. */
export interface Message {
  id: Id;
  channel_id: Id;
  author_id: Id;
  content: string;
  reply_to_message_id: Id | null;
  attachments: Attachment[];
  created_at: Time;
  updated_at: Time | null;
  deleted_at: Time | null;
}

/** How an attached file is shown, chosen from its media type. */
export type AttachmentKind = "image" | "video" | "audio" | "file";

/** One attached file as `sendMessage` describes it. */
export interface AttachmentDescriptor {
  file_name: string;
  content_type: string;
  size_bytes: number;
  storage_url: string;
  kind: AttachmentKind;
}

/** A pinned message of a channel. */
export interface PinnedMessage {
  message_id: Id;
  channel_id: Id;
  author_id: Id;
  reply_to_message_id: Id | null;
  content: string;
  created_at: Time;
  updated_at: Time | null;
}

/** How many users reacted to a message with one emoji. */
export interface ReactionSummary {
  emoji_name: string;
  count: number;
  reacted_by_me: boolean;
}

/** One user who reacted with an emoji. */
export interface ReactionUser {
  username: string;
  discriminator: string;
}

/** A service announcement shown above the chat. */
export interface Announcement {
  id: Id;
  title: string;
  body: string;
  severity: string;
}

/** Answer of `clientBootstrap`. */
export interface ClientBootstrap {
  announcements: Announcement[];
  feature_flags: unknown;
}

/** A support ticket; `public_token` is its access key, kept on the device. */
export interface SupportTicket {
  public_token: string;
  status: string;
  subject: string;
}

/** One message of a support ticket; `author_kind` `staff` marks the support staff. */
export interface SupportMessage {
  id: Id;
  author_kind: string;
  body: string;
}

/** Answer of the support operations. */
export interface SupportTicketView {
  ticket: SupportTicket;
  messages: SupportMessage[];
}

/** Answer of the game lookup. */
export interface GameLookupAnswer {
  name: string;
  cover_url: string | null;
}
