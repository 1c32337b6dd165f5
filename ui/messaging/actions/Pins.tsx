import { Pin, PinOff } from "lucide-react";
import { useClientStore } from "../../state/store";
import { useAuthors } from "../view/useAuthors";
import { actionsStore, messageActions, useActions } from "./instance";

const TITLE = "Закрепленные сообщения";

/** The header's pin button: the number of pins, highlighted while the panel is open. */
export function PinsToggle() {
  const count = useClientStore((s) => s.pins.length);
  const open = useActions((s) => s.pinsPanelOpen);
  return (
    <button
      type="button"
      className={"header-tool pins-toggle" + (open ? " is-active" : "")}
      title={TITLE}
      aria-label={TITLE}
      aria-pressed={open}
      onClick={() => actionsStore.setState({ pinsPanelOpen: !open })}
    >
      <Pin size={18} aria-hidden="true" />
      {count > 0 && <span className="pins-toggle__count">{count}</span>}
    </button>
  );
}

/** The open channel's pins, newest first, each with its unpin button. */
export function PinsPanel() {
  const open = useActions((s) => s.pinsPanelOpen);
  const pins = useClientStore((s) => s.pins);
  const authorOf = useAuthors();
  if (!open) return null;
  return (
    <section className="pins-panel" aria-label={TITLE}>
      {pins.length === 0 ? (
        <p className="pins-panel__empty">Закрепленных сообщений нет</p>
      ) : (
        <ul>
          {pins.map((pin) => (
            <li key={pin.message_id} className="pins-panel__pin">
              <Pin size={14} aria-hidden="true" />
              <strong className="pins-panel__author">{authorOf(pin.author_id).name}</strong>
              <span className="pins-panel__text">{pin.content}</span>
              <button
                type="button"
                className="pins-panel__unpin"
                title="Открепить"
                aria-label="Открепить"
                onClick={() =>
                  void messageActions.togglePin({ id: pin.message_id, channel_id: pin.channel_id })
                }
              >
                <PinOff size={14} aria-hidden="true" />
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
