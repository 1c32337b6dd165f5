import { useMainView } from "../../../state/mainView";

/** The right panel: in the server zone, the active server's members. */
export function RightPanel() {
  const members = useMainView((s) => s.members);
  return (
    <section className="member-list" aria-labelledby="member-list-title">
      <h3 id="member-list-title">Участники</h3>
      {members.length === 0 ? (
        <p className="member-list__empty">Участников нет</p>
      ) : (
        <ul>
          {members.map((member) => {
            const name = member.nickname?.trim() || member.username;
            return (
              <li key={member.user_id}>
                <span className="member-list__avatar" aria-hidden="true">
                  {name.charAt(0).toUpperCase()}
                </span>
                {name}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
