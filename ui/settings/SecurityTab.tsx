import { LogOut, RefreshCw, X } from "lucide-react";
import { useLocalStore } from "../state/localStore";
import { formatSessionTime, sessionList, type SessionList } from "./sessions";

/** The section "Активные сессии": the account's sessions on the service, ended from here. */
export function SecurityTab({ list = sessionList }: { list?: SessionList }) {
  const sessions = useLocalStore(list.store, (s) => s.sessions);
  const loading = useLocalStore(list.store, (s) => s.loading);
  return (
    <section className="settings-card settings-form-card" aria-label="Активные сессии">
      <header className="settings-card__header">
        <div>
          <p className="settings-eyebrow">Безопасность</p>
          <h3>Активные сессии</h3>
        </div>
        <div className="settings-card__tools">
          <button
            type="button"
            className="icon-button"
            title="Обновить"
            aria-label="Обновить"
            disabled={loading}
            onClick={() => void list.load()}
          >
            <RefreshCw size={17} aria-hidden="true" />
          </button>
          <button
            type="button"
            className="icon-button"
            title="Завершить остальные сессии"
            aria-label="Завершить остальные сессии"
            onClick={() => void list.endOthers()}
          >
            <LogOut size={17} aria-hidden="true" />
          </button>
        </div>
      </header>
      {loading ? (
        <p className="settings-empty">Загрузка...</p>
      ) : sessions.length === 0 ? (
        <p className="settings-empty">Активных сессий нет</p>
      ) : (
        <ul className="session-list">
          {sessions.map((session) => (
            <li key={session.id} className="session-row">
              <div className="session-row__times">
                <strong>{formatSessionTime(session.created_at)}</strong>
                <span>истекает {formatSessionTime(session.expires_at)}</span>
                {session.rotated_at && (
                  <span>обновлена {formatSessionTime(session.rotated_at)}</span>
                )}
              </div>
              <button
                type="button"
                className="icon-button"
                title="Завершить сессию"
                aria-label="Завершить сессию"
                onClick={() => void list.endOne(session.id)}
              >
                <X size={17} aria-hidden="true" />
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
