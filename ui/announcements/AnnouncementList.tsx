import { X } from "lucide-react";
import { useLocalStore } from "../state/localStore";
import {
  announcements as defaultAnnouncements,
  severityColour,
  visibleAnnouncements,
  type Announcements,
} from "./announcements";
import "./announcements.css";

/** The service's announcements above the chat, each hidden by its own close button. */
export function AnnouncementList({ source = defaultAnnouncements }: { source?: Announcements }) {
  const all = useLocalStore(source.store, (s) => s.announcements);
  const dismissed = useLocalStore(source.store, (s) => s.dismissed);
  const shown = visibleAnnouncements({ announcements: all, dismissed });
  if (shown.length === 0) return null;
  return (
    <section className="announcements" aria-label="Объявления Зельво">
      {shown.map((a) => (
        <article
          key={a.id}
          className="announcement"
          style={{ borderLeftColor: severityColour(a.severity) }}
        >
          <div className="announcement__title">
            <strong>{a.title}</strong>
            <button
              type="button"
              className="icon-button announcement__close"
              title="Скрыть"
              aria-label="Скрыть"
              onClick={() => source.dismiss(a.id)}
            >
              <X size={15} aria-hidden="true" />
            </button>
          </div>
          {a.body && <p>{a.body}</p>}
        </article>
      ))}
    </section>
  );
}
