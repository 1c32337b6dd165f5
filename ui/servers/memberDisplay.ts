/** How a server member is shown in the member list. */
import type { Member, MemberProfile, Role, User } from "../api/records";

export interface MemberDisplay {
  /** Nickname (trimmed) or user name, then `#` and the tag. */
  fullName: string;
  /** The name as listed: the full name up to its first `#`. */
  listedName: string;
  /** Picture address, or null for the first-letter badge. */
  picture: string | null;
  /** First character of the full name in upper case, for a member without a picture. */
  initial: string;
  /** Colour and name of the first of the member's roles that has a colour. */
  color: string | null;
  roleName: string | null;
  /** "Server deafened", "Server muted" or null. */
  voiceState: string | null;
}

/** The first of the member's roles, in their order, that the server has and that has a colour. */
function colouredRole(member: Member, roles: readonly Role[]): Role | null {
  for (const roleId of member.role_ids ?? []) {
    const role = roles.find((r) => r.id === roleId);
    if (role && role.color && role.color.trim() !== "") return role;
  }
  return null;
}

function initialOf(name: string): string {
  return (Array.from(name)[0] ?? "?").toUpperCase();
}

export function memberDisplay(member: Member, roles: readonly Role[]): MemberDisplay {
  const base = member.nickname?.trim() || member.username;
  const fullName = `${base}#${member.discriminator}`;
  const role = colouredRole(member, roles);
  return {
    fullName,
    listedName: fullName.split("#")[0],
    picture: member.member_avatar_url || member.avatar_url || null,
    initial: initialOf(fullName),
    color: role?.color ?? null,
    roleName: role?.name ?? null,
    voiceState: member.server_deafened
      ? "Server deafened"
      : member.server_muted
        ? "Server muted"
        : null,
  };
}

/** What the member plays or whether they stream, as presence events tell it. */
export interface MemberActivity {
  activityName: string | null;
  streaming: boolean;
}

/** The first part of a member's second line, with its tooltip. */
export interface SecondLine {
  text: string;
  title?: string;
  /** Streaming and playing are drawn in the activity colour. */
  live: boolean;
}

/** "Трансляция" while streaming, else the game, else the role name, else nothing. */
export function secondLine(
  activity: MemberActivity | undefined,
  roleName: string | null,
): SecondLine | null {
  if (activity?.streaming) return { text: "Трансляция", title: "Демонстрация экрана", live: true };
  if (activity?.activityName)
    return {
      text: activity.activityName,
      title: `Играет ${activity.activityName}`,
      live: true,
    };
  return roleName ? { text: roleName, live: false } : null;
}

/** The signed-in user's name and picture on the active server. */
export function ownServerIdentity(
  user: Pick<User, "username" | "avatar_url">,
  profile: MemberProfile | null,
): { name: string; picture: string | null } {
  return {
    name: profile?.nickname?.trim() || user.username,
    picture: profile?.avatar_url || user.avatar_url || null,
  };
}
