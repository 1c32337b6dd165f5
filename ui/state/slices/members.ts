import type { Member, MemberProfile, Role } from "../../api/records";
import type { Slice } from "./slice";

/** Members, roles and the own member profile of the active server. */
export interface MembersFields {
  members: Member[];
  roles: Role[];
  ownMemberProfile: MemberProfile | null;
}

export interface MembersActions {
  setMembers(members: Member[]): void;
  setRoles(roles: Role[]): void;
  setOwnMemberProfile(profile: MemberProfile | null): void;
}

export const membersSlice: Slice<MembersFields, MembersActions> = {
  name: "members and roles",
  account: true,
  initial: () => ({ members: [], roles: [], ownMemberProfile: null }),
  actions: ({ set }) => ({
    setMembers: (members) => set({ members }),
    setRoles: (roles) => set({ roles }),
    setOwnMemberProfile: (ownMemberProfile) => set({ ownMemberProfile }),
  }),
};
