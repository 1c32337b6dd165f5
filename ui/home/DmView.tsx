import { useEffect, useRef } from "react";
import { Send, UserPlus } from "lucide-react";
import type { DmChannel } from "../api/records";
import { useLocalStore } from "../state/localStore";
import { useClientStore } from "../state/store";
import type { HomeActions } from "./actions";
import { homeView } from "./homeView";
import { conversationTitle } from "./people";

/** The open conversation: its title, the messages as bubbles, and the input. */
export function DmView({ dm, actions }: { dm: DmChannel; actions: HomeActions }) {
  const messages = useClientStore((s) => s.dmMessages);
  const userId = useClientStore((s) => s.user?.id);
  const text = useLocalStore(homeView, (s) => s.dmText);
  const list = useRef<HTMLOListElement>(null);
  const title = conversationTitle(dm);

  // The newest message stays in sight, as in any conversation.
  useEffect(() => {
    const element = list.current;
    if (element) element.scrollTop = element.scrollHeight;
  }, [messages]);

  return (
    <section className="dm-view" aria-label={title}>
      <header className="dm-view__header">
        <h2>{title}</h2>
        <button
          type="button"
          className="icon-button"
          title="Групповой DM"
          aria-label="Групповой DM"
          onClick={() => actions.openGroupDialog()}
        >
          <UserPlus size={17} aria-hidden="true" />
        </button>
      </header>
      <ol ref={list} className="dm-view__messages" aria-label="Сообщения диалога">
        {messages.map((message) => (
          <li
            key={message.id}
            className={message.author_id === userId ? "dm-bubble dm-bubble--own" : "dm-bubble"}
          >
            {message.content}
          </li>
        ))}
      </ol>
      <form
        className="dm-view__form"
        onSubmit={(event) => {
          event.preventDefault();
          void actions.sendDm();
        }}
      >
        <input
          className="text-field"
          aria-label="Сообщение"
          placeholder="Сообщение"
          value={text}
          onChange={(event) => actions.setDmText(event.target.value)}
        />
        <button
          type="submit"
          className="icon-button"
          title="Отправить DM"
          aria-label="Отправить DM"
        >
          <Send size={17} aria-hidden="true" />
        </button>
      </form>
    </section>
  );
}
