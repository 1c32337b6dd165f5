import { LifeBuoy, RefreshCw, Send } from "lucide-react";
import { useId, type FormEvent } from "react";
import { useLocalStore } from "../state/localStore";
import {
  MESSAGE_LIMIT,
  SUBJECT_LIMIT,
  SUPPORT_CATEGORIES,
  canCreate,
  canReply,
  support as defaultSupport,
  type Support,
  type SupportCategory,
} from "./support";
import "./support.css";

/** The card "Помощь": the form to file a ticket, or the ticket with its conversation. */
export function SupportCard({ support = defaultSupport }: { support?: Support }) {
  const state = useLocalStore(support.store, (s) => s);
  const id = useId();
  const { ticket } = state;

  const submit = (action: () => Promise<void>) => (event: FormEvent) => {
    event.preventDefault();
    void action();
  };

  return (
    <section
      className="settings-card settings-form-card support-card"
      aria-labelledby={`${id}-title`}
    >
      <header className="settings-card__header">
        <h3 id={`${id}-title`}>Помощь</h3>
        <button
          type="button"
          className="icon-button"
          title="Обновить обращение"
          aria-label="Обновить обращение"
          disabled={state.busy}
          onClick={() => void support.refresh()}
        >
          <RefreshCw size={17} aria-hidden="true" />
        </button>
      </header>
      {ticket === null ? (
        <form className="support-form" onSubmit={submit(support.create)}>
          <select
            className="text-field"
            aria-label="Категория"
            value={state.category}
            onChange={(e) => support.edit({ category: e.target.value as SupportCategory })}
          >
            {SUPPORT_CATEGORIES.map((c) => (
              <option key={c.value} value={c.value}>
                {c.label}
              </option>
            ))}
          </select>
          <input
            className="text-field"
            aria-label="Тема обращения"
            placeholder="Тема обращения"
            maxLength={SUBJECT_LIMIT}
            value={state.subject}
            onChange={(e) => support.edit({ subject: e.target.value })}
          />
          <textarea
            className="text-field"
            aria-label="Опишите проблему"
            placeholder="Опишите проблему"
            rows={5}
            maxLength={MESSAGE_LIMIT}
            value={state.message}
            onChange={(e) => support.edit({ message: e.target.value })}
          />
          <div className="settings-form__actions">
            <button type="submit" className="button-primary" disabled={!canCreate(state)}>
              <LifeBuoy size={16} aria-hidden="true" />
              Создать обращение
            </button>
          </div>
        </form>
      ) : (
        <div className="support-ticket">
          <div className="support-ticket__head">
            <small className="support-ticket__status">{ticket.ticket.status}</small>
            <strong className="support-ticket__subject">{ticket.ticket.subject}</strong>
          </div>
          <ol className="support-messages" aria-label="Сообщения обращения">
            {ticket.messages.map((m) => {
              const staff = m.author_kind === "staff";
              return (
                <li key={m.id} className={staff ? "support-message is-staff" : "support-message"}>
                  <span className="support-message__author">{staff ? "Поддержка" : "Вы"}</span>
                  <p>{m.body}</p>
                </li>
              );
            })}
          </ol>
          <form className="support-form" onSubmit={submit(support.reply)}>
            <textarea
              className="text-field"
              aria-label="Ответить в обращение"
              placeholder="Ответить в обращение"
              rows={3}
              maxLength={MESSAGE_LIMIT}
              value={state.reply}
              onChange={(e) => support.edit({ reply: e.target.value })}
            />
            <div className="settings-form__actions">
              <button type="submit" className="button-primary" disabled={!canReply(state)}>
                <Send size={16} aria-hidden="true" />
                Отправить
              </button>
            </div>
          </form>
        </div>
      )}
    </section>
  );
}
