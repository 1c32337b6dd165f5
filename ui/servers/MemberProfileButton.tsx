import { useState } from "react";
import { UserPlus } from "lucide-react";
import { useClientStore } from "../state/store";
import { serverActions, type ServerActions } from "./actions";
import { MemberProfileDialog } from "./ServerDialogs";

/** The account bar's button for the user's own profile on the active server. */
export function MemberProfileButton({
  className,
  actions = serverActions,
}: {
  className?: string;
  actions?: ServerActions;
}) {
  const [open, setOpen] = useState(false);
  const profile = useClientStore((s) => s.ownMemberProfile);
  const hasServer = useClientStore((s) => s.activeServerId !== null);
  return (
    <>
      <button
        type="button"
        className={className}
        title="Профиль на сервере"
        aria-label="Профиль на сервере"
        onClick={() => hasServer && setOpen(true)}
      >
        <UserPlus size={16} aria-hidden="true" />
      </button>
      {open && (
        <MemberProfileDialog profile={profile} onClose={() => setOpen(false)} actions={actions} />
      )}
    </>
  );
}
