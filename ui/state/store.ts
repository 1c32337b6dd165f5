import { createStore, useStore, type StoreApi } from "zustand";
import type { Channel, MentionCount, Message, PresenceStatus, Server, User } from "../api/records";
import { loadStoredSession, type Session } from "../api/session";
import { readThemeMode, type ThemeMode } from "../components/theme";
import { KEYS } from "./keys";
import { isPresenceStatus } from "./settings";
import { persistentStorage, tolerantStorage, windowStorage, type SettingsStorage } from "./storage";

/** What the user is doing, shown before the activity text. */
export type ActivityMode = "playing" | "listening" | "watching";

/** Which layout the main window shows. */
export type Zone = "server" | "home" | "settings";

/** Longest custom status or activity text, in UTF-16 code units. */
export const STATUS_TEXT_LIMIT = 64;

/** The client-wide state many screens share, each field with its one setter. */
export interface ClientState {
  session: Session | null;
  user: User | null;
  servers: Server[];
  /** Channels of the active server, in service order. */
  channels: Channel[];
  /** Messages of the active channel, oldest first. */
  messages: Message[];
  mentionCounts: MentionCount[];
  themeMode: ThemeMode;
  presenceStatus: PresenceStatus;
  customStatus: string;
  activityMode: ActivityMode;
  activityText: string;
  activeServerId: string | null;
  activeChannelId: string | null;
  activeZone: Zone;
  voiceFocusOpen: boolean;

  setSession(session: Session | null): void;
  setUser(user: User | null): void;
  setServers(servers: Server[]): void;
  setChannels(channels: Channel[]): void;
  setMessages(messages: Message[]): void;
  setMentionCounts(counts: MentionCount[]): void;
  setThemeMode(mode: ThemeMode): void;
  setPresenceStatus(status: PresenceStatus): void;
  setCustomStatus(text: string): void;
  setActivityMode(mode: ActivityMode): void;
  setActivityText(text: string): void;
  setActiveServerId(id: string | null): void;
  setActiveChannelId(id: string | null): void;
  setActiveZone(zone: Zone): void;
  setVoiceFocusOpen(open: boolean): void;
}

/** Where the store keeps its persisted fields. */
export interface StoreStorage {
  persistent: SettingsStorage;
  /** Per-window storage, read once for a session left there by older builds. */
  perWindow: SettingsStorage;
}

function isActivityMode(value: unknown): value is ActivityMode {
  return value === "playing" || value === "listening" || value === "watching";
}

/** Cuts to the limit in code units, so an emoji may be split between its two halves. */
function cutStatusText(text: string): string {
  return text.slice(0, STATUS_TEXT_LIMIT);
}

/**
 * Creates a store whose initial values are read from storage once. Every setter writes
 * storage first (also when the value is unchanged) and then updates the field; a write
 * the storage refuses leaves the new value in memory only.
 */
export function createClientStore(
  storage: StoreStorage = { persistent: persistentStorage, perWindow: windowStorage },
): StoreApi<ClientState> {
  const persistent = tolerantStorage(() => storage.persistent);
  const perWindow = tolerantStorage(() => storage.perWindow);
  const stored = (key: string) => persistent.getItem(key);
  const storedPresence = stored(KEYS.presenceStatus);
  const storedActivity = stored(KEYS.activityMode);

  // A status text that is blank after the cut is not kept: the key goes.
  const persistStatusText = (key: string, text: string) => {
    if (text.trim() === "") persistent.removeItem(key);
    else persistent.setItem(key, text);
  };
  const persistId = (key: string, id: string | null) => {
    if (id) persistent.setItem(key, id);
    else persistent.removeItem(key);
  };

  return createStore<ClientState>()((set) => ({
    session: loadStoredSession(persistent, perWindow),
    user: null,
    servers: [],
    channels: [],
    messages: [],
    mentionCounts: [],
    themeMode: readThemeMode(persistent),
    presenceStatus: isPresenceStatus(storedPresence) ? storedPresence : "online",
    customStatus: cutStatusText(stored(KEYS.customStatus) ?? ""),
    activityMode: isActivityMode(storedActivity) ? storedActivity : "playing",
    activityText: cutStatusText(stored(KEYS.activityText) ?? ""),
    activeServerId: stored(KEYS.activeServerId) || null,
    activeChannelId: stored(KEYS.activeChannelId) || null,
    activeZone: "server",
    voiceFocusOpen: false,

    setSession(session) {
      if (session) persistent.setItem(KEYS.session, JSON.stringify(session));
      else persistent.removeItem(KEYS.session);
      set({ session });
    },
    setUser: (user) => set({ user }),
    setServers: (servers) => set({ servers }),
    setChannels: (channels) => set({ channels }),
    setMessages: (messages) => set({ messages }),
    setMentionCounts: (mentionCounts) => set({ mentionCounts }),
    setThemeMode(themeMode) {
      persistent.setItem(KEYS.theme, themeMode);
      set({ themeMode });
    },
    setPresenceStatus(presenceStatus) {
      persistent.setItem(KEYS.presenceStatus, presenceStatus);
      set({ presenceStatus });
    },
    setCustomStatus(text) {
      const customStatus = cutStatusText(text);
      persistStatusText(KEYS.customStatus, customStatus);
      set({ customStatus });
    },
    setActivityMode(activityMode) {
      persistent.setItem(KEYS.activityMode, activityMode);
      set({ activityMode });
    },
    setActivityText(text) {
      const activityText = cutStatusText(text);
      persistStatusText(KEYS.activityText, activityText);
      set({ activityText });
    },
    setActiveServerId(id) {
      persistId(KEYS.activeServerId, id);
      set({ activeServerId: id || null });
    },
    setActiveChannelId(id) {
      persistId(KEYS.activeChannelId, id);
      set({ activeChannelId: id || null });
    },
    setActiveZone: (activeZone) => set({ activeZone }),
    setVoiceFocusOpen: (voiceFocusOpen) => set({ voiceFocusOpen }),
  }));
}

/** The one store of this run, created before the first screen is drawn. */
export const clientStore: StoreApi<ClientState> = createClientStore();

/**
 * Reads a slice of the client store in a component and re-draws when it changes.
 * Code that runs later (answers, events, timers) calls `useClientStore.getState()`
 * when it runs, never a copy taken earlier.
 */
export const useClientStore = Object.assign(
  <T>(selector: (state: ClientState) => T): T => useStore(clientStore, selector),
  clientStore,
);

/**
 * Calls `listener` whenever the access token changes (to a new token or to none),
 * with the new token or `null`. Returns the way to stop listening.
 */
export function onAccessTokenChange(
  store: StoreApi<ClientState>,
  listener: (token: string | null) => void,
): () => void {
  return store.subscribe((state, previous) => {
    const token = state.session?.accessToken ?? null;
    if (token !== (previous.session?.accessToken ?? null)) listener(token);
  });
}
