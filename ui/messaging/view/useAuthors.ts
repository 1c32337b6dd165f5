import { useMemo } from "react";
import { useClientStore } from "../../state/store";
import { authorDirectory, type Author } from "./authors";
import { displayName } from "./rowText";

/** The author lookup of the open server, rebuilt when its members or the user change. */
export function useAuthors(): (authorId: string) => Author {
  const user = useClientStore((s) => s.user);
  const profile = useClientStore((s) => s.ownMemberProfile);
  const members = useClientStore((s) => s.members);
  return useMemo(
    () =>
      authorDirectory({
        userId: user?.id ?? null,
        ownName: user ? displayName(user.username, profile?.nickname) : "",
        ownAvatarUrl: profile?.avatar_url ?? user?.avatar_url ?? null,
        members,
      }),
    [user, profile, members],
  );
}
