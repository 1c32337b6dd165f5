import { Plus, Users } from "lucide-react";
import { useClientStore } from "../state/store";
import type { HomeActions } from "./actions";
import { conversationTitle, initialOf } from "./people";

/** The friends button, the heading with the group button, and the conversations. */
export function HomeSidebar({ actions }: { actions: HomeActions }) {
  const requestCount = useClientStore((s) => s.friendRequests.length);
  const hasFriends = useClientStore((s) => s.friends.length > 0);
  const dms = useClientStore((s) => s.dmChannels);
  const openDmId = useClientStore((s) => s.openDmId);
  const unread = useClientStore((s) => s.dmUnread);

  return (
    <aside className="home-sidebar" aria-label="Личные сообщения">
      <button
        type="button"
        className={openDmId === null ? "home-sidebar__friends is-active" : "home-sidebar__friends"}
        aria-pressed={openDmId === null}
        onClick={() => actions.showFriends()}
      >
        <Users size={18} aria-hidden="true" />
        <span>Друзья</span>
        {requestCount > 0 && <span className="count-badge">{requestCount}</span>}
      </button>
      <div className="home-sidebar__heading">
        <h2>Личные сообщения</h2>
        {hasFriends && (
          <button
            type="button"
            className="icon-button"
            title="Создать групповой чат"
            aria-label="Создать групповой чат"
            onClick={() => actions.openGroupDialog()}
          >
            <Plus size={16} aria-hidden="true" />
          </button>
        )}
      </div>
      {dms.length === 0 ? (
        <p className="home-sidebar__empty">Пока нет диалогов</p>
      ) : (
        <ul className="home-sidebar__dms" aria-label="Диалоги">
          {dms.map((dm) => {
            const title = conversationTitle(dm);
            const count = unread[dm.id] ?? 0;
            const classes = ["home-dm"];
            if (dm.id === openDmId) classes.push("is-active");
            if (count > 0) classes.push("is-unread");
            return (
              <li key={dm.id}>
                <button
                  type="button"
                  className={classes.join(" ")}
                  aria-current={dm.id === openDmId ? "true" : undefined}
                  onClick={() => actions.openConversation(dm)}
                >
                  <span className="home-dm__badge" aria-hidden="true">
                    {initialOf(title)}
                  </span>
                  <span className="home-dm__title">{title}</span>
                  {count > 0 && (
                    <span className="count-badge" title="Новые сообщения">
                      {count}
                    </span>
                  )}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </aside>
  );
}
