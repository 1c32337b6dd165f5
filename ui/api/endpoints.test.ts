import { describe, expect, it } from "vitest";
import { createApi, websocketUrl, type Api } from "./endpoints";
import { fakeFetch, json } from "./fakeFetch.fixture";
import { createRequest } from "./request";

const BASE = "https://svc.test/api/v1";
const T = "tok";

function harness() {
  const fetch = fakeFetch(() => json({}));
  const api = createApi(createRequest({ base: BASE, fetch }));
  return { api, fetch, last: () => fetch.seen[fetch.seen.length - 1] };
}

type Row = [name: string, call: (api: Api) => Promise<unknown>, method: string, path: string];

// The whole catalogue: every operation with its method, path and whether it carries the token.
const withBearer: Row[] = [
  [
    "changePassword",
    (a) => a.changePassword(T, { current_password: "a", new_password: "b" }),
    "PATCH",
    "/auth/password",
  ],
  ["listSessions", (a) => a.listSessions(T), "GET", "/auth/sessions"],
  ["revokeSession", (a) => a.revokeSession(T, "s1"), "DELETE", "/auth/sessions/s1"],
  ["revokeOtherSessions", (a) => a.revokeOtherSessions(T, "r"), "DELETE", "/auth/sessions"],
  ["me", (a) => a.me(T), "GET", "/users/@me"],
  ["userProfile signed in", (a) => a.userProfile("u2", T), "GET", "/users/u2"],
  [
    "updateMe",
    (a) =>
      a.updateMe(T, {
        username: "u",
        discriminator: "0001",
        avatar_url: null,
        banner_url: null,
        bio: null,
      }),
    "PATCH",
    "/users/@me",
  ],
  ["mentionCounts", (a) => a.mentionCounts(T), "GET", "/users/@me/mentions"],
  [
    "updatePresence",
    (a) => a.updatePresence(T, { activity_name: null, streaming: false, status: "dnd" }),
    "POST",
    "/users/@me/presence",
  ],
  ["listFriends", (a) => a.listFriends(T), "GET", "/users/@me/friends"],
  ["listFriendRequests", (a) => a.listFriendRequests(T), "GET", "/users/@me/friend-requests"],
  [
    "createFriendRequest",
    (a) => a.createFriendRequest(T, "x@y.z"),
    "POST",
    "/users/@me/friend-requests",
  ],
  [
    "addFriendByUsername",
    (a) => a.addFriendByUsername(T, "ann#0042"),
    "POST",
    "/users/@me/friend-requests",
  ],
  ["addFriendById", (a) => a.addFriendById(T, "u2"), "POST", "/users/@me/friend-requests"],
  ["listOnlineFriends", (a) => a.listOnlineFriends(T), "GET", "/users/@me/friends/online"],
  [
    "acceptFriendRequest",
    (a) => a.acceptFriendRequest(T, "q1"),
    "POST",
    "/users/@me/friend-requests/q1/accept",
  ],
  [
    "deleteFriendRequest",
    (a) => a.deleteFriendRequest(T, "q1"),
    "DELETE",
    "/users/@me/friend-requests/q1",
  ],
  ["deleteFriend", (a) => a.deleteFriend(T, "u2"), "DELETE", "/users/@me/friends/u2"],
  ["listBlocks", (a) => a.listBlocks(T), "GET", "/users/@me/blocks"],
  ["blockUser", (a) => a.blockUser(T, "u2"), "POST", "/users/@me/blocks/u2"],
  ["unblockUser", (a) => a.unblockUser(T, "u2"), "DELETE", "/users/@me/blocks/u2"],
  ["listDms", (a) => a.listDms(T), "GET", "/users/@me/dms"],
  ["openDm", (a) => a.openDm(T, "u2"), "POST", "/users/@me/dms"],
  ["createGroupDm", (a) => a.createGroupDm(T, "g", ["u2", "u3"]), "POST", "/users/@me/group-dms"],
  ["listDmMessages", (a) => a.listDmMessages(T, "d1"), "GET", "/users/@me/dms/d1/messages"],
  ["sendDmMessage", (a) => a.sendDmMessage(T, "d1", "hi"), "POST", "/users/@me/dms/d1/messages"],
  ["listServers", (a) => a.listServers(T), "GET", "/servers"],
  ["createServer", (a) => a.createServer(T, "S"), "POST", "/servers"],
  [
    "updateServer",
    (a) =>
      a.updateServer(T, "s1", { name: "S", description: null, icon_url: null, banner_url: null }),
    "PATCH",
    "/servers/s1",
  ],
  ["deleteServer", (a) => a.deleteServer(T, "s1"), "DELETE", "/servers/s1"],
  ["listRoles", (a) => a.listRoles(T, "s1"), "GET", "/servers/s1/roles"],
  ["listMembers", (a) => a.listMembers(T, "s1"), "GET", "/servers/s1/members"],
  ["createRole", (a) => a.createRole(T, "s1", { name: "r" }), "POST", "/servers/s1/roles"],
  [
    "updateRole",
    (a) => a.updateRole(T, "s1", "r1", { name: "r" }),
    "PATCH",
    "/servers/s1/roles/r1",
  ],
  ["deleteRole", (a) => a.deleteRole(T, "s1", "r1"), "DELETE", "/servers/s1/roles/r1"],
  [
    "assignMemberRole",
    (a) => a.assignMemberRole(T, "s1", "u2", "r1"),
    "PUT",
    "/servers/s1/members/u2/roles/r1",
  ],
  [
    "removeMemberRole",
    (a) => a.removeMemberRole(T, "s1", "u2", "r1"),
    "DELETE",
    "/servers/s1/members/u2/roles/r1",
  ],
  [
    "updateMemberVoiceState",
    (a) => a.updateMemberVoiceState(T, "s1", "u2", { muted: true }),
    "PATCH",
    "/servers/s1/members/u2/voice-state",
  ],
  ["serverMemberProfile", (a) => a.serverMemberProfile(T, "s1"), "GET", "/servers/s1/members/@me"],
  [
    "updateServerMemberProfile",
    (a) => a.updateServerMemberProfile(T, "s1", { nickname: "n", avatar_url: null }),
    "PATCH",
    "/servers/s1/members/@me",
  ],
  ["createInvite", (a) => a.createInvite(T, "s1"), "POST", "/servers/s1/invites"],
  ["joinInvite", (a) => a.joinInvite(T, "abc"), "POST", "/invites/abc/join"],
  ["listChannels", (a) => a.listChannels(T, "s1"), "GET", "/servers/s1/channels"],
  [
    "createChannel",
    (a) => a.createChannel(T, "s1", { name: "c", channel_type: "text" }),
    "POST",
    "/servers/s1/channels",
  ],
  ["updateChannel", (a) => a.updateChannel(T, "c1", { topic: null }), "PATCH", "/channels/c1"],
  ["deleteChannel", (a) => a.deleteChannel(T, "c1"), "DELETE", "/channels/c1"],
  ["listMessages", (a) => a.listMessages(T, "c1"), "GET", "/channels/c1/messages"],
  ["listPinnedMessages", (a) => a.listPinnedMessages(T, "c1"), "GET", "/channels/c1/pins"],
  [
    "sendMessage",
    (a) => a.sendMessage(T, "c1", { content: "x", reply_to_message_id: null, attachments: [] }),
    "POST",
    "/channels/c1/messages",
  ],
  ["updateMessage", (a) => a.updateMessage(T, "m1", "y"), "PATCH", "/messages/m1"],
  ["deleteMessage", (a) => a.deleteMessage(T, "m1"), "DELETE", "/messages/m1"],
  ["pinMessage", (a) => a.pinMessage(T, "c1", "m1"), "PUT", "/channels/c1/messages/m1/pin"],
  ["unpinMessage", (a) => a.unpinMessage(T, "c1", "m1"), "DELETE", "/channels/c1/messages/m1/pin"],
  [
    "listReactions",
    (a) => a.listReactions(T, "c1", "m1"),
    "GET",
    "/channels/c1/messages/m1/reactions/_",
  ],
  [
    "listReactionUsers",
    (a) => a.listReactionUsers(T, "c1", "m1", "🔥"),
    "GET",
    "/channels/c1/messages/m1/reactions/%F0%9F%94%A5/users",
  ],
  [
    "addReaction",
    (a) => a.addReaction(T, "c1", "m1", "👍"),
    "PUT",
    "/channels/c1/messages/m1/reactions/%F0%9F%91%8D",
  ],
  [
    "removeReaction",
    (a) => a.removeReaction(T, "c1", "m1", "👍"),
    "DELETE",
    "/channels/c1/messages/m1/reactions/%F0%9F%91%8D",
  ],
  ["sendTyping", (a) => a.sendTyping(T, "c1"), "POST", "/channels/c1/typing"],
  ["voiceToken", (a) => a.voiceToken(T, "c1"), "POST", "/channels/c1/voice-token"],
];

const withoutBearer: Row[] = [
  [
    "register",
    (a) => a.register({ username: "u", email: "e", password: "p" }),
    "POST",
    "/auth/register",
  ],
  [
    "verifyEmail",
    (a) => a.verifyEmail({ email: "e", code: "123456" }),
    "POST",
    "/auth/email/verify",
  ],
  ["resendVerificationEmail", (a) => a.resendVerificationEmail("e"), "POST", "/auth/email/resend"],
  ["login", (a) => a.login({ email: "e", password: "p" }), "POST", "/auth/login"],
  ["refresh", (a) => a.refresh("r"), "POST", "/auth/refresh"],
  ["forgotPassword", (a) => a.forgotPassword("e"), "POST", "/auth/password/forgot"],
  [
    "resetPassword",
    (a) => a.resetPassword({ token: "t", password: "p" }),
    "POST",
    "/auth/password/reset",
  ],
  ["logout", (a) => a.logout("r"), "POST", "/auth/logout"],
  ["userProfile signed out", (a) => a.userProfile("u2"), "GET", "/users/u2"],
  ["clientBootstrap", (a) => a.clientBootstrap(), "GET", "/client/bootstrap"],
  [
    "createSupportTicket",
    (a) =>
      a.createSupportTicket({
        email: "e",
        name: "u#0001",
        category: "c",
        subject: "s",
        message: "m",
      }),
    "POST",
    "/support/tickets",
  ],
  ["readSupportTicket", (a) => a.readSupportTicket("pt"), "GET", "/support/tickets/pt"],
  [
    "sendSupportMessage",
    (a) => a.sendSupportMessage("pt", "m"),
    "POST",
    "/support/tickets/pt/messages",
  ],
  ["game lookup", (a) => a.gameLookup("Doom"), "GET", "/games/lookup?name=Doom"],
];

describe("catalogue", () => {
  it.each(withBearer)("%s is %s %s with the bearer token", async (_n, call, method, path) => {
    const { api, last } = harness();
    await call(api);
    expect(last()).toMatchObject({ method, url: BASE + path });
    expect(last().headers.Authorization).toBe(`Bearer ${T}`);
  });

  it.each(withoutBearer)("%s is %s %s without a token", async (_n, call, method, path) => {
    const { api, last } = harness();
    await call(api);
    expect(last()).toMatchObject({ method, url: BASE + path });
    expect(last().headers).not.toHaveProperty("Authorization");
  });

  it("covers every operation of the catalogue", () => {
    const listed = new Set([...withBearer, ...withoutBearer].map(([name]) => name));
    listed.delete("game lookup");
    listed.add("gameLookup");
    listed.delete("userProfile signed in");
    listed.delete("userProfile signed out");
    listed.add("userProfile");
    expect([...listed].sort()).toEqual(Object.keys(harness().api).sort());
  });
});

describe("bodies", () => {
  it.each<[string, (api: Api) => Promise<unknown>, unknown]>([
    ["createInvite sends an empty object", (a) => a.createInvite(T, "s1"), {}],
    [
      "revokeOtherSessions names the session that stays",
      (a) => a.revokeOtherSessions(T, "r-1"),
      { refresh_token: "r-1" },
    ],
    [
      "login leaves a blank two-factor code out",
      (a) => a.login({ email: "e", password: "p", totp_code: "  " }),
      { email: "e", password: "p" },
    ],
    [
      "login sends a given two-factor code",
      (a) => a.login({ email: "e", password: "p", totp_code: "123456" }),
      { email: "e", password: "p", totp_code: "123456" },
    ],
    [
      "register accepts the terms",
      (a) => a.register({ username: "u", email: "e", password: "p" }),
      { username: "u", email: "e", password: "p", accepted_terms: true },
    ],
    [
      "createChannel leaves an unset role out",
      (a) => a.createChannel(T, "s1", { name: "c", channel_type: "voice", allowed_role_id: null }),
      { name: "c", channel_type: "voice" },
    ],
    [
      "updateChannel lifts the role with null",
      (a) => a.updateChannel(T, "c1", { allowed_role_id: null }),
      { allowed_role_id: null },
    ],
    [
      "createGroupDm lists the members",
      (a) => a.createGroupDm(T, "g", ["u2"]),
      { name: "g", member_ids: ["u2"] },
    ],
    [
      "updatePresence sends the presence record",
      (a) => a.updatePresence(T, { activity_name: null, streaming: true, status: "idle" }),
      { activity_name: null, streaming: true, status: "idle" },
    ],
  ])("%s", async (_name, call, body) => {
    const { api, last } = harness();
    await call(api);
    expect(JSON.parse(last().body ?? "null")).toEqual(body);
  });

  it.each<[string, (api: Api) => Promise<unknown>]>([
    ["me", (a) => a.me(T)],
    ["deleteMessage", (a) => a.deleteMessage(T, "m1")],
    ["joinInvite", (a) => a.joinInvite(T, "abc")],
  ])("%s sends no body at all", async (_name, call) => {
    const { api, last } = harness();
    await call(api);
    expect(last().body).toBeUndefined();
  });

  it("sends every message with a fresh UUID v4 nonce and the reply target", async () => {
    const { api, fetch } = harness();
    const message = { content: "привет", reply_to_message_id: null, attachments: [] };
    await api.sendMessage(T, "c1", message);
    await api.sendMessage(T, "c1", message);
    await api.sendDmMessage(T, "d1", "привет");
    const bodies = fetch.seen.map((seen) => JSON.parse(seen.body ?? "{}"));
    const nonces = bodies.map((body) => body.client_nonce);
    expect(new Set(nonces).size).toBe(3);
    for (const nonce of nonces) {
      expect(nonce).toMatch(
        /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
      );
    }
    expect(bodies[0]).toEqual({ ...message, client_nonce: nonces[0] });
  });
});

describe("free texts in paths and queries", () => {
  it.each<[string, (api: Api) => Promise<unknown>, string]>([
    [
      "the emoji 👍 as its UTF-8 bytes",
      (a) => a.addReaction(T, "c1", "m1", "👍"),
      "/channels/c1/messages/m1/reactions/%F0%9F%91%8D",
    ],
    [
      "an invite code holding / and ?",
      (a) => a.joinInvite(T, "a/b?c=d"),
      "/invites/a%2Fb%3Fc%3Dd/join",
    ],
    [
      "a game name with spaces and &",
      (a) => a.gameLookup("Half Life & Co"),
      "/games/lookup?name=Half%20Life%20%26%20Co",
    ],
    ["a support token with #", (a) => a.readSupportTicket("x#y"), "/support/tickets/x%23y"],
    [
      "an id that would add a segment and a query",
      (a) => a.deleteMessage(T, "m1/pin?x"),
      "/messages/m1%2Fpin%3Fx",
    ],
  ])("encodes %s", async (_name, call, path) => {
    const { api, last } = harness();
    await call(api);
    expect(last().url).toBe(BASE + path);
  });
});

describe("websocketUrl", () => {
  it("appends the encoded access token", () => {
    expect(websocketUrl("a+b/c=", "wss://zelvo.app/ws")).toBe(
      "wss://zelvo.app/ws?token=a%2Bb%2Fc%3D",
    );
  });
});
