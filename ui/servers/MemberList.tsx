import type { Member, PresenceStatus, Role } from "../api/records";
import { useClientStore } from "../state/store";
import { memberDisplay, secondLine, type MemberActivity } from "./memberDisplay";
import { imageUrl } from "./safeUrl";
import "./server-members.css";

interface MemberListProps {
  /** Opens the profile card of a user. */
  onOpenProfile?: (userId: string) => void;
  /** What a user plays or whether they stream, when known (the own user included). */
  activityOf?: (userId: string) => MemberActivity | undefined;
}

function MemberRow({
  member,
  roles,
  status,
  activity,
  onOpen,
}: {
  member: Member;
  roles: readonly Role[];
  status: PresenceStatus;
  activity: MemberActivity | undefined;
  onOpen: () => void;
}) {
  const shown = memberDisplay(member, roles);
  const line = secondLine(activity, shown.roleName);
  const picture = imageUrl(shown.picture);
  return (
    <li>
      <button type="button" className="member-row" onClick={onOpen}>
        <span className="member-row__avatar" aria-hidden="true">
          {picture ? <img src={picture} alt="" /> : shown.initial}
          <span className={`member-dot member-dot--${status}`} />
        </span>
        <span className="member-row__text">
          <span
            className="member-row__name"
            title={shown.fullName}
            style={shown.color ? { color: shown.color } : undefined}
          >
            {shown.listedName}
          </span>
          {(line || shown.voiceState) && (
            <span className="member-row__second">
              {line && (
                <span className={line.live ? "member-row__live" : undefined} title={line.title}>
                  {line.text}
                </span>
              )}
              {shown.voiceState && <span className="member-row__voice">{shown.voiceState}</span>}
            </span>
          )}
        </span>
      </button>
    </li>
  );
}

/** The active server's members in the right panel, each opening a profile card. */
export function MemberList({ onOpenProfile, activityOf }: MemberListProps) {
  const members = useClientStore((s) => s.members);
  const roles = useClientStore((s) => s.roles);
  const userId = useClientStore((s) => s.user?.id);
  const ownStatus = useClientStore((s) => s.presenceStatus);

  return (
    <section className="server-members" aria-label="Участники">
      <h3 className="server-members__heading">Участники</h3>
      {members.length === 0 ? (
        <p className="server-members__empty">Участников нет</p>
      ) : (
        <ul className="server-members__rows">
          {members.map((member) => (
            <MemberRow
              key={member.user_id}
              member={member}
              roles={roles}
              status={member.user_id === userId ? ownStatus : "online"}
              activity={activityOf?.(member.user_id)}
              onOpen={() => onOpenProfile?.(member.user_id)}
            />
          ))}
        </ul>
      )}
    </section>
  );
}
