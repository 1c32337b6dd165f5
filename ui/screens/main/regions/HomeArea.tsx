import { Users } from "lucide-react";
import { useClientStore } from "../../../state/store";

/** The home zone: the user's friends (the full friends and conversations page plugs in here). */
export function HomeArea() {
  const friends = useClientStore((s) => s.friends);
  return (
    <section className="home-area" aria-labelledby="home-title">
      <header className="chat-header">
        <h2 id="home-title">
          <Users size={18} aria-hidden="true" />
          <span>Друзья</span>
        </h2>
      </header>
      <ul className="home-area__friends">
        {friends.map((friend) => (
          <li key={friend.id}>
            <span className="member-list__avatar" aria-hidden="true">
              {friend.username.charAt(0).toUpperCase()}
            </span>
            {friend.username}
            <small>#{friend.discriminator}</small>
          </li>
        ))}
      </ul>
    </section>
  );
}
