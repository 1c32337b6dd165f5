import { useEffect, useRef, useState, type ReactNode } from "react";
import { Bookmark, Hash, Keyboard, Search, X } from "lucide-react";
import type { Message } from "../../api/records";
import { BrandMark } from "../../components/BrandMark";
import { useClientStore } from "../../state/store";
import { history } from "../actions/instance";
import { historyApi } from "../history/historyApi";
import { useAuthors } from "../view/useAuthors";
import { navigationStore, useNavigation } from "./instance";
import {
  bookmarkedMessages,
  mergeResults,
  resultTime,
  searchLoaded,
  SHORTCUTS,
  switcherResults,
  type SwitcherEntry,
} from "./navigation";
import "./navigation.css";

interface Props {
  /** Makes a server active without changing the zone. */
  onServer(serverId: string): void;
  /** Selects a channel of the active server. */
  onChannel(channelId: string): void;
}

/** The quick switcher, message search, bookmarks and shortcuts, over every zone. */
export function NavigationLayer({ onServer, onChannel }: Props) {
  const switcher = useNavigation((s) => s.switcherOpen);
  const search = useNavigation((s) => s.searchOpen);
  const bookmarks = useNavigation((s) => s.bookmarksOpen);
  const shortcuts = useNavigation((s) => s.shortcutsOpen);
  return (
    <>
      {switcher && <QuickSwitcher onServer={onServer} onChannel={onChannel} />}
      {search && <SearchPanel />}
      {bookmarks && <BookmarksPanel />}
      {shortcuts && <ShortcutsDialog />}
    </>
  );
}

function Layer({
  label,
  onClose,
  onEscape,
  className,
  children,
}: {
  label: string;
  onClose: () => void;
  /** Escape pressed inside the panel (the window's own Escape closes the others). */
  onEscape?: () => void;
  className?: string;
  children: ReactNode;
}) {
  return (
    <div
      className="nav-layer"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        className={"nav-panel " + (className ?? "")}
        role="dialog"
        aria-label={label}
        onKeyDown={
          onEscape &&
          ((event) => {
            if (event.key === "Escape") onEscape();
          })
        }
      >
        {children}
      </div>
    </div>
  );
}

function QuickSwitcher({ onServer, onChannel }: Props) {
  const query = useNavigation((s) => s.switcherQuery);
  const servers = useClientStore((s) => s.servers);
  const channels = useClientStore((s) => s.channels);
  const results = switcherResults(query, servers, channels);
  const closeAndClear = () => navigationStore.setState({ switcherOpen: false, switcherQuery: "" });
  const choose = (entry: SwitcherEntry) => {
    closeAndClear();
    if ("server" in entry.target) onServer(entry.target.server);
    else onChannel(entry.target.channel);
  };
  return (
    <Layer label="Быстрый переход" onClose={closeAndClear} className="is-switcher">
      <label className="nav-search-row">
        <Search size={18} aria-hidden="true" />
        <input
          autoFocus
          value={query}
          placeholder="Сервер или канал"
          aria-label="Сервер или канал"
          onChange={(event) => navigationStore.setState({ switcherQuery: event.target.value })}
        />
      </label>
      {results.length === 0 ? (
        <p className="nav-empty">Ничего не найдено</p>
      ) : (
        <ul className="nav-results">
          {results.map((entry) => (
            <li key={`${entry.kind}:${entry.id}`}>
              <button type="button" className="nav-result" onClick={() => choose(entry)}>
                {entry.kind.includes("канал") ? (
                  <Hash size={18} aria-hidden="true" className="nav-result__icon" />
                ) : (
                  <BrandMark badgeOnly />
                )}
                <strong>{entry.label}</strong>
                <em>{entry.kind}</em>
              </button>
            </li>
          ))}
        </ul>
      )}
    </Layer>
  );
}

/** How long typing rests before the service is asked. */
const SEARCH_DELAY_MS = 300;

function SearchPanel() {
  const query = useNavigation((s) => s.searchQuery);
  const channelId = useClientStore((s) => s.activeChannelId);
  const token = useClientStore((s) => s.session?.accessToken ?? null);
  const messages = useClientStore((s) => s.messages);
  const authorOf = useAuthors();
  const [found, setFound] = useState<{ key: string; messages: Message[] } | null>(null);
  const close = () => navigationStore.setState({ searchOpen: false });
  const wanted = query.trim();
  const key = `${channelId}\n${wanted.toLowerCase()}`;

  useEffect(() => {
    if (!channelId || !token || wanted === "") return;
    let live = true;
    const timer = setTimeout(() => {
      historyApi.searchChannel(token, channelId, wanted).then(
        (answer) => live && setFound({ key, messages: answer.messages }),
        () => undefined,
      );
    }, SEARCH_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [channelId, token, wanted, key]);

  const loaded = searchLoaded(
    query,
    messages.filter((m) => m.channel_id === channelId),
  );
  const results =
    found && found.key === key
      ? mergeResults(
          loaded,
          found.messages.filter((m) => m.channel_id === channelId),
        )
      : loaded;
  const searching = wanted !== "" && (!found || found.key !== key);

  return (
    <Layer label="Поиск по сообщениям" onClose={close} onEscape={close} className="is-search">
      <label className="nav-search-row">
        <Search size={18} aria-hidden="true" />
        <input
          autoFocus
          value={query}
          placeholder="Поиск в текущем канале"
          aria-label="Поиск в текущем канале"
          onChange={(event) => navigationStore.setState({ searchQuery: event.target.value })}
        />
      </label>
      {wanted === "" ? (
        <p className="nav-empty">Введите текст для поиска</p>
      ) : results.length === 0 ? (
        <p className="nav-empty">{searching ? "Ищем по всей истории…" : "Сообщения не найдены"}</p>
      ) : (
        <ul className="nav-results">
          {results.map((message) => (
            <li key={message.id}>
              <button
                type="button"
                className="nav-result is-message"
                onClick={() => {
                  close();
                  void history.jumpTo(message.id, message.channel_id);
                }}
              >
                <span className="nav-result__meta">
                  <strong>{authorOf(message.author_id).name}</strong>
                  <time dateTime={message.created_at}>{resultTime(message.created_at)}</time>
                </span>
                <span className="nav-result__text">{message.content}</span>
              </button>
            </li>
          ))}
          {searching && <li className="nav-more">Ищем по всей истории…</li>}
        </ul>
      )}
    </Layer>
  );
}

function BookmarksPanel() {
  const bookmarks = useNavigation((s) => s.bookmarks);
  const channelId = useClientStore((s) => s.activeChannelId);
  const messages = useClientStore((s) => s.messages);
  const close = () => navigationStore.setState({ bookmarksOpen: false });
  const listed = bookmarkedMessages(
    messages.filter((m) => m.channel_id === channelId),
    bookmarks,
  );
  return (
    <Layer label="Закладки" onClose={close} className="is-bookmarks">
      <h2 className="nav-title">Закладки</h2>
      {listed.length === 0 ? (
        <p className="nav-empty">Нет сохраненных сообщений</p>
      ) : (
        <ul className="nav-results">
          {listed.map((message) => (
            <li key={message.id}>
              <button
                type="button"
                className="nav-result is-bookmark"
                onClick={() => {
                  close();
                  void history.jumpTo(message.id, message.channel_id);
                }}
              >
                <Bookmark size={16} aria-hidden="true" className="nav-result__icon" />
                <span className="nav-result__text">{message.content}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </Layer>
  );
}

function ShortcutsDialog() {
  const closeRef = useRef<HTMLButtonElement>(null);
  const close = () => navigationStore.setState({ shortcutsOpen: false });
  useEffect(() => closeRef.current?.focus(), []);
  return (
    <Layer label="Горячие клавиши" onClose={close} className="is-shortcuts">
      <div className="nav-title-row">
        <Keyboard size={18} aria-hidden="true" />
        <h2 className="nav-title">Горячие клавиши</h2>
        <button
          ref={closeRef}
          type="button"
          className="dialog__close"
          title="Закрыть"
          aria-label="Закрыть"
          onClick={close}
        >
          <X size={18} aria-hidden="true" />
        </button>
      </div>
      <dl className="shortcuts">
        {SHORTCUTS.map(([keys, what]) => (
          <div key={keys} className="shortcuts__entry">
            <dt>
              <kbd>{keys}</kbd>
            </dt>
            <dd>{what}</dd>
          </div>
        ))}
      </dl>
    </Layer>
  );
}
