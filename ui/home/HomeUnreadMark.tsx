import { useClientStore } from "../state/store";
import "./home.css";

/** The home button's count of direct messages that arrived unseen; nothing when none. */
export function HomeUnreadMark() {
  const total = useClientStore((s) =>
    Object.values(s.dmUnread).reduce((sum, count) => sum + count, 0),
  );
  if (total === 0) return null;
  return (
    <span className="count-badge home-unread-mark" title="Новые личные сообщения">
      {total > 99 ? "99+" : total}
    </span>
  );
}
