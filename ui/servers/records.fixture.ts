/** Small records for the tests of this folder. */
import type { Channel, Member, Server } from "../api/records";

export function channel(id: string, type: Channel["channel_type"] = "text", position = 0): Channel {
  return {
    id,
    server_id: "s1",
    name: id,
    channel_type: type,
    position,
    topic: null,
    slowmode_seconds: 0,
    is_nsfw: false,
    allowed_role_id: null,
  };
}

export function server(id: string, name = id): Server {
  return { id, name, description: null, icon_url: null, banner_url: null, owner_id: "u1" };
}

export function member(overrides: Partial<Member> = {}): Member {
  return {
    user_id: "u2",
    username: "ilya",
    discriminator: "0420",
    nickname: null,
    avatar_url: null,
    member_avatar_url: null,
    role_ids: [],
    server_muted: false,
    server_deafened: false,
    ...overrides,
  };
}
