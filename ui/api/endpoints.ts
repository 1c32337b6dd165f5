import { REALTIME_URL } from "../config";
import { newClientNonce, request as defaultRequest, type RequestFn } from "./request";
import type {
  AttachmentDescriptor,
  BlockedUser,
  Channel,
  ChannelType,
  ClientBootstrap,
  DmChannel,
  DmMessage,
  ForgotPasswordAnswer,
  Friend,
  FriendRequest,
  GameLookupAnswer,
  Id,
  Invite,
  LoginSession,
  Member,
  MemberProfile,
  MentionCount,
  Message,
  PinnedMessage,
  PresenceUpdate,
  ReactionSummary,
  ReactionUser,
  RegisterAnswer,
  ResendVerificationAnswer,
  Role,
  Server,
  SupportTicketView,
  TokenPair,
  User,
  UserProfile,
  VoiceToken,
} from "./records";

/**
 * Builds a path with every inserted value percent-encoded as one URI component: free
 * texts (emoji, invite codes, ticket tokens, game names) must stay one segment or one
 * query value, and an id never adds segments or a query of its own (for service ids
 * the encoding changes nothing).
 */
function path(strings: TemplateStringsArray, ...values: string[]): string {
  return strings.reduce((built, part, i) => built + encodeURIComponent(values[i - 1]) + part);
}

/** Fields of `updateMe`. */
export interface UpdateMeBody {
  username: string;
  discriminator: string;
  avatar_url: string | null;
  banner_url: string | null;
  bio: string | null;
}

/** Fields of `updateServer`. */
export interface UpdateServerBody {
  name: string;
  description: string | null;
  icon_url: string | null;
  banner_url: string | null;
}

/** Fields of `createChannel`; `allowed_role_id` is left out when not set. */
export interface CreateChannelBody {
  name: string;
  channel_type: ChannelType;
  allowed_role_id?: Id | null;
}

/** `updateChannel` changes exactly one field per call. */
export type UpdateChannelBody =
  | { name: string }
  | { topic: string | null }
  | { slowmode_seconds: number }
  | { is_nsfw: boolean }
  | { allowed_role_id: Id | null }
  | { position: number };

/** What `sendMessage` sends besides the fresh nonce. */
export interface SendMessageBody {
  content: string;
  reply_to_message_id: Id | null;
  attachments: AttachmentDescriptor[];
}

/** Fields of `createSupportTicket`; `name` is the user name, `#` and the tag. */
export interface CreateSupportTicketBody {
  email: string;
  name: string;
  category: string;
  subject: string;
  message: string;
}

/** Role and voice-state fields are handed through from the caller unchanged. */
export type PassThroughBody = Record<string, unknown>;

/**
 * The whole catalogue of service operations, one function per operation, over one
 * request function. Operations that need authority take the access token first.
 */
export function createApi(request: RequestFn) {
  const get = <T>(path: string, token?: string) => request<T>(path, { token });
  const call = <T>(
    method: "POST" | "PUT" | "PATCH" | "DELETE",
    path: string,
    token?: string,
    body?: object,
  ) => request<T>(path, { method, token, body });

  return {
    // Authentication and account sessions.
    register: (body: { username: string; email: string; password: string }) =>
      call<RegisterAnswer>("POST", "/auth/register", undefined, { ...body, accepted_terms: true }),
    verifyEmail: (body: { email: string; code: string }) =>
      call<TokenPair>("POST", "/auth/email/verify", undefined, body),
    resendVerificationEmail: (email: string) =>
      call<ResendVerificationAnswer>("POST", "/auth/email/resend", undefined, { email }),
    /** A blank two-factor code is left out of the body. */
    login: (body: { email: string; password: string; totp_code?: string | null }) =>
      call<TokenPair>("POST", "/auth/login", undefined, {
        email: body.email,
        password: body.password,
        totp_code: body.totp_code?.trim() ? body.totp_code : undefined,
      }),
    refresh: (refreshToken: string) =>
      call<TokenPair>("POST", "/auth/refresh", undefined, { refresh_token: refreshToken }),
    forgotPassword: (email: string) =>
      call<ForgotPasswordAnswer>("POST", "/auth/password/forgot", undefined, { email }),
    resetPassword: (body: { token: string; password: string }) =>
      call<void>("POST", "/auth/password/reset", undefined, body),
    changePassword: (token: string, body: { current_password: string; new_password: string }) =>
      call<void>("PATCH", "/auth/password", token, body),
    logout: (refreshToken: string) =>
      call<void>("POST", "/auth/logout", undefined, { refresh_token: refreshToken }),
    listSessions: (token: string) => get<LoginSession[]>("/auth/sessions", token),
    revokeSession: (token: string, sessionId: Id) =>
      call<void>("DELETE", path`/auth/sessions/${sessionId}`, token),
    /** Ends every session but the current one, named by its refresh token. */
    revokeOtherSessions: (token: string, refreshToken: string) =>
      call<void>("DELETE", "/auth/sessions", token, { refresh_token: refreshToken }),

    // Users, presence and mentions.
    me: (token: string) => get<User>("/users/@me", token),
    /**
     * Another user's profile card. Signed in, the token goes along: the service shows a
     * live status only to the user's friends and co-members.
     */
    userProfile: (userId: Id, token?: string | null) =>
      get<UserProfile>(path`/users/${userId}`, token ?? undefined),
    updateMe: (token: string, body: UpdateMeBody) => call<User>("PATCH", "/users/@me", token, body),
    mentionCounts: (token: string) => get<MentionCount[]>("/users/@me/mentions", token),
    updatePresence: (token: string, body: PresenceUpdate) =>
      call<void>("POST", "/users/@me/presence", token, body),

    // Friends and blocks.
    listFriends: (token: string) => get<Friend[]>("/users/@me/friends", token),
    listFriendRequests: (token: string) =>
      get<FriendRequest[]>("/users/@me/friend-requests", token),
    createFriendRequest: (token: string, email: string) =>
      call<FriendRequest>("POST", "/users/@me/friend-requests", token, { email }),
    /** `username` is the whole name#tag text. */
    addFriendByUsername: (token: string, username: string) =>
      call<FriendRequest>("POST", "/users/@me/friend-requests", token, { username }),
    addFriendById: (token: string, userId: Id) =>
      call<FriendRequest>("POST", "/users/@me/friend-requests", token, { user_id: userId }),
    listOnlineFriends: (token: string) => get<Id[]>("/users/@me/friends/online", token),
    acceptFriendRequest: (token: string, requestId: Id) =>
      call<Friend[]>("POST", path`/users/@me/friend-requests/${requestId}/accept`, token),
    deleteFriendRequest: (token: string, requestId: Id) =>
      call<FriendRequest[]>("DELETE", path`/users/@me/friend-requests/${requestId}`, token),
    deleteFriend: (token: string, userId: Id) =>
      call<Friend[]>("DELETE", path`/users/@me/friends/${userId}`, token),
    listBlocks: (token: string) => get<BlockedUser[]>("/users/@me/blocks", token),
    blockUser: (token: string, userId: Id) =>
      call<BlockedUser[]>("POST", path`/users/@me/blocks/${userId}`, token),
    unblockUser: (token: string, userId: Id) =>
      call<BlockedUser[]>("DELETE", path`/users/@me/blocks/${userId}`, token),

    // Direct conversations.
    listDms: (token: string) => get<DmChannel[]>("/users/@me/dms", token),
    openDm: (token: string, friendId: Id) =>
      call<DmChannel>("POST", "/users/@me/dms", token, { friend_id: friendId }),
    createGroupDm: (token: string, name: string, memberIds: Id[]) =>
      call<DmChannel>("POST", "/users/@me/group-dms", token, { name, member_ids: memberIds }),
    listDmMessages: (token: string, dmId: Id) =>
      get<DmMessage[]>(path`/users/@me/dms/${dmId}/messages`, token),
    /** Sends with a fresh client nonce. */
    sendDmMessage: (token: string, dmId: Id, content: string) =>
      call<DmMessage>("POST", path`/users/@me/dms/${dmId}/messages`, token, {
        content,
        client_nonce: newClientNonce(),
      }),

    // Servers, roles and members.
    listServers: (token: string) => get<Server[]>("/servers", token),
    createServer: (token: string, name: string) =>
      call<Server>("POST", "/servers", token, { name }),
    updateServer: (token: string, serverId: Id, body: UpdateServerBody) =>
      call<Server>("PATCH", path`/servers/${serverId}`, token, body),
    deleteServer: (token: string, serverId: Id) =>
      call<void>("DELETE", path`/servers/${serverId}`, token),
    listRoles: (token: string, serverId: Id) =>
      get<Role[]>(path`/servers/${serverId}/roles`, token),
    listMembers: (token: string, serverId: Id) =>
      get<Member[]>(path`/servers/${serverId}/members`, token),
    createRole: (token: string, serverId: Id, body: PassThroughBody) =>
      call<unknown>("POST", path`/servers/${serverId}/roles`, token, body),
    updateRole: (token: string, serverId: Id, roleId: Id, body: PassThroughBody) =>
      call<unknown>("PATCH", path`/servers/${serverId}/roles/${roleId}`, token, body),
    deleteRole: (token: string, serverId: Id, roleId: Id) =>
      call<unknown>("DELETE", path`/servers/${serverId}/roles/${roleId}`, token),
    assignMemberRole: (token: string, serverId: Id, userId: Id, roleId: Id) =>
      call<unknown>("PUT", path`/servers/${serverId}/members/${userId}/roles/${roleId}`, token),
    removeMemberRole: (token: string, serverId: Id, userId: Id, roleId: Id) =>
      call<unknown>("DELETE", path`/servers/${serverId}/members/${userId}/roles/${roleId}`, token),
    updateMemberVoiceState: (token: string, serverId: Id, userId: Id, body: PassThroughBody) =>
      call<unknown>("PATCH", path`/servers/${serverId}/members/${userId}/voice-state`, token, body),
    serverMemberProfile: (token: string, serverId: Id) =>
      get<MemberProfile>(path`/servers/${serverId}/members/@me`, token),
    updateServerMemberProfile: (token: string, serverId: Id, body: MemberProfile) =>
      call<MemberProfile>("PATCH", path`/servers/${serverId}/members/@me`, token, body),
    /** The service expects the JSON object `{}`, not an empty body. */
    createInvite: (token: string, serverId: Id) =>
      call<Invite>("POST", path`/servers/${serverId}/invites`, token, {}),
    joinInvite: (token: string, code: string) =>
      call<Server>("POST", path`/invites/${code}/join`, token),

    // Channels, messages, pins, reactions, typing and voice.
    listChannels: (token: string, serverId: Id) =>
      get<Channel[]>(path`/servers/${serverId}/channels`, token),
    createChannel: (token: string, serverId: Id, body: CreateChannelBody) =>
      call<Channel>("POST", path`/servers/${serverId}/channels`, token, {
        name: body.name,
        channel_type: body.channel_type,
        allowed_role_id: body.allowed_role_id || undefined,
      }),
    updateChannel: (token: string, channelId: Id, body: UpdateChannelBody) =>
      call<Channel>("PATCH", path`/channels/${channelId}`, token, body),
    deleteChannel: (token: string, channelId: Id) =>
      call<void>("DELETE", path`/channels/${channelId}`, token),
    listMessages: (token: string, channelId: Id) =>
      get<Message[]>(path`/channels/${channelId}/messages`, token),
    listPinnedMessages: (token: string, channelId: Id) =>
      get<PinnedMessage[]>(path`/channels/${channelId}/pins`, token),
    /** Sends with a fresh client nonce. */
    sendMessage: (token: string, channelId: Id, body: SendMessageBody) =>
      call<Message>("POST", path`/channels/${channelId}/messages`, token, {
        content: body.content,
        client_nonce: newClientNonce(),
        reply_to_message_id: body.reply_to_message_id,
        attachments: body.attachments,
      }),
    updateMessage: (token: string, messageId: Id, content: string) =>
      call<Message>("PATCH", path`/messages/${messageId}`, token, { content }),
    deleteMessage: (token: string, messageId: Id) =>
      call<void>("DELETE", path`/messages/${messageId}`, token),
    pinMessage: (token: string, channelId: Id, messageId: Id) =>
      call<PinnedMessage>("PUT", path`/channels/${channelId}/messages/${messageId}/pin`, token),
    unpinMessage: (token: string, channelId: Id, messageId: Id) =>
      call<void>("DELETE", path`/channels/${channelId}/messages/${messageId}/pin`, token),
    /** `emoji` `_` (the default) lists the summaries of every emoji on the message. */
    listReactions: (token: string, channelId: Id, messageId: Id, emoji = "_") =>
      get<ReactionSummary[]>(
        path`/channels/${channelId}/messages/${messageId}/reactions/${emoji}`,
        token,
      ),
    listReactionUsers: (token: string, channelId: Id, messageId: Id, emoji: string) =>
      get<ReactionUser[]>(
        path`/channels/${channelId}/messages/${messageId}/reactions/${emoji}/users`,
        token,
      ),
    addReaction: (token: string, channelId: Id, messageId: Id, emoji: string) =>
      call<ReactionSummary[]>(
        "PUT",
        path`/channels/${channelId}/messages/${messageId}/reactions/${emoji}`,
        token,
      ),
    removeReaction: (token: string, channelId: Id, messageId: Id, emoji: string) =>
      call<ReactionSummary[]>(
        "DELETE",
        path`/channels/${channelId}/messages/${messageId}/reactions/${emoji}`,
        token,
      ),
    sendTyping: (token: string, channelId: Id) =>
      call<void>("POST", path`/channels/${channelId}/typing`, token),
    voiceToken: (token: string, channelId: Id) =>
      call<VoiceToken>("POST", path`/channels/${channelId}/voice-token`, token),

    // Client, support and games: never with the bearer token.
    clientBootstrap: () => get<ClientBootstrap>("/client/bootstrap"),
    createSupportTicket: (body: CreateSupportTicketBody) =>
      call<SupportTicketView>("POST", "/support/tickets", undefined, body),
    readSupportTicket: (publicToken: string) =>
      get<SupportTicketView>(path`/support/tickets/${publicToken}`),
    sendSupportMessage: (publicToken: string, message: string) =>
      call<SupportTicketView>("POST", path`/support/tickets/${publicToken}/messages`, undefined, {
        message,
      }),
    /** Fails on any non-2xx answer; the caller takes that as "no result". */
    gameLookup: (name: string) => get<GameLookupAnswer>(path`/games/lookup?name=${name}`),
  };
}

/** The catalogue's type, for code that takes it as a dependency. */
export type Api = ReturnType<typeof createApi>;

/** The client's catalogue over the client's request function. */
export const api: Api = createApi(defaultRequest);

/** The realtime address for an access token: `…/ws?token=` and the encoded token. */
export function websocketUrl(accessToken: string, base: string = REALTIME_URL): string {
  return `${base}?token=${encodeURIComponent(accessToken)}`;
}
