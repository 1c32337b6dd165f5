/**
 * The main window's navigation aids: the quick switcher, message search, bookmarks and
 * the shortcuts dialog, with the keys that open and close them.
 */
import type { Channel, Message, Server } from "../../api/records";
import { KEYS } from "../../state/keys";
import { createLocalStore, type LocalStore } from "../../state/localStore";
import { readTextList, writeJson } from "../../state/settings";
import { persistentStorage, type SettingsStorage } from "../../state/storage";

export interface NavigationState {
  switcherOpen: boolean;
  switcherQuery: string;
  searchOpen: boolean;
  /** Kept when the search closes. */
  searchQuery: string;
  bookmarksOpen: boolean;
  shortcutsOpen: boolean;
  /** Bookmarked message ids, each once, in the order they were added. */
  bookmarks: readonly string[];
}

export const BOOKMARKS_KEY = KEYS.bookmarkedMessages;

/** The stored bookmarks: anything unreadable is empty, non-texts and repeats are dropped. */
export function readBookmarks(storage: SettingsStorage = persistentStorage): string[] {
  return [...new Set(readTextList(BOOKMARKS_KEY, storage))];
}

export function createNavigationStore(
  storage: SettingsStorage = persistentStorage,
): LocalStore<NavigationState> {
  return createLocalStore<NavigationState>({
    switcherOpen: false,
    switcherQuery: "",
    searchOpen: false,
    searchQuery: "",
    bookmarksOpen: false,
    shortcutsOpen: false,
    bookmarks: readBookmarks(storage),
  });
}

/** Removes the id when bookmarked, else appends it; the whole list is written back. */
export function toggleBookmark(
  store: LocalStore<NavigationState>,
  messageId: string,
  storage: SettingsStorage = persistentStorage,
): void {
  const list = store.getState().bookmarks;
  const bookmarks = list.includes(messageId)
    ? list.filter((id) => id !== messageId)
    : [...list, messageId];
  writeJson(BOOKMARKS_KEY, bookmarks, storage);
  store.setState({ bookmarks });
}

/** Loaded messages that are bookmarked, newest message first. */
export function bookmarkedMessages(
  messages: readonly Message[],
  bookmarks: readonly string[],
): Message[] {
  const marked = new Set(bookmarks);
  return messages.filter((m) => marked.has(m.id)).reverse();
}

export type SwitcherKind = "Сервер" | "Текстовый канал" | "Голосовой канал";

export interface SwitcherEntry {
  id: string;
  label: string;
  kind: SwitcherKind;
  target: { server: string } | { channel: string };
}

export const SWITCHER_LIMIT = 8;

/** Servers first, then the active server's channels (not categories), filtered by the query. */
export function switcherResults(
  query: string,
  servers: readonly Server[],
  channels: readonly Channel[],
): SwitcherEntry[] {
  const wanted = query.trim().toLowerCase();
  const candidates: SwitcherEntry[] = [
    ...servers.map((s): SwitcherEntry => ({
      id: s.id,
      label: s.name,
      kind: "Сервер",
      target: { server: s.id },
    })),
    ...channels
      .filter((c) => c.channel_type !== "category")
      .map((c): SwitcherEntry => ({
        id: c.id,
        label: c.name,
        kind: c.channel_type === "voice" ? "Голосовой канал" : "Текстовый канал",
        target: { channel: c.id },
      })),
  ];
  return candidates
    .filter((c) => wanted === "" || `${c.label} ${c.kind}`.toLowerCase().includes(wanted))
    .slice(0, SWITCHER_LIMIT);
}

export const LOCAL_SEARCH_LIMIT = 20;

/** Loaded messages containing the query, newest first, at most 20. */
export function searchLoaded(query: string, messages: readonly Message[]): Message[] {
  const wanted = query.trim().toLowerCase();
  if (wanted === "") return [];
  const found: Message[] = [];
  for (let i = messages.length - 1; i >= 0 && found.length < LOCAL_SEARCH_LIMIT; i--) {
    if (messages[i].content.toLowerCase().includes(wanted)) found.push(messages[i]);
  }
  return found;
}

/** Search results first from the loaded list, then the service's, each message once. */
export function mergeResults(loaded: readonly Message[], service: readonly Message[]): Message[] {
  const seen = new Set(loaded.map((m) => m.id));
  return [...loaded, ...service.filter((m) => !seen.has(m.id))];
}

const RESULT_TIME = new Intl.DateTimeFormat("ru-RU", {
  day: "2-digit",
  month: "2-digit",
  year: "numeric",
  hour: "2-digit",
  minute: "2-digit",
  second: "2-digit",
  hour12: false,
});

/** "16.12.2026, 14:05:33". */
export function resultTime(iso: string): string {
  const at = Date.parse(iso);
  return Number.isNaN(at) ? "" : RESULT_TIME.format(at);
}

export type KeyAction = "escape" | "switcher" | "shortcuts" | null;

/** What a key press means to the main window, wherever the focus is. */
export function keyAction(event: {
  key: string;
  code?: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey?: boolean;
}): KeyAction {
  if (event.key === "Escape") return "escape";
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  // The key's place counts too, so the keys work with a Russian layout.
  const key = event.key.toLowerCase();
  if (key === "k" || event.code === "KeyK") return "switcher";
  if (key === "/" || event.code === "Slash") return "shortcuts";
  return null;
}

/** The shortcuts dialog's entries, in order. */
export const SHORTCUTS: readonly (readonly [string, string])[] = [
  ["Ctrl + K", "Быстрый переход по серверам и каналам"],
  ["Ctrl + /", "Показать эту шпаргалку"],
  ["Enter", "Отправить сообщение"],
  ["Tab", "Принять подсказку эмодзи (:имя:)"],
  ["Esc", "Закрыть меню, диалог или поиск"],
  ["ПКМ по сообщению", "Контекстное меню сообщения"],
  ["@silent текст", "Отправить без уведомления получателю"],
  ["# / ## / ###", "Заголовки в сообщении"],
  ["-# текст", "Подтекст (мелкий шрифт)"],
  ["||спойлер||", "Скрытый текст"],
];
