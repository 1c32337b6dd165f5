/**
 * Service announcements: fetched once per start with the client bootstrap, shown above
 * the chat until the user hides them. Hidden ids are kept for good, so an announcement
 * the service sends again stays hidden.
 */
import { api as defaultApi, type Api } from "../api/endpoints";
import type { Announcement } from "../api/records";
import { KEYS } from "../state/keys";
import { createLocalStore, type LocalStore } from "../state/localStore";
import { readTextList, writeJson } from "../state/settings";
import { persistentStorage, type SettingsStorage } from "../state/storage";

export interface AnnouncementsState {
  /** What the bootstrap brought, in the order received. */
  announcements: Announcement[];
  /** Ids the user has hidden. */
  dismissed: string[];
}

/** Left border colour by severity; any other severity keeps the brand colour. */
export function severityColour(severity: unknown): string {
  if (severity === "warning") return "#d97706";
  if (severity === "critical") return "#dc2626";
  return "var(--brand)";
}

/**
 * The entries that can be drawn. The file behind the bootstrap is edited by hand, so a
 * numeric id counts as its text and an entry without an id or title is left out.
 */
export function readableAnnouncements(value: unknown): Announcement[] {
  if (!Array.isArray(value)) return [];
  const out: Announcement[] = [];
  for (const entry of value as unknown[]) {
    if (typeof entry !== "object" || entry === null) continue;
    const { id, title, body, severity } = entry as Record<string, unknown>;
    const key =
      typeof id === "string"
        ? id
        : typeof id === "number" && Number.isFinite(id)
          ? String(id)
          : null;
    if (key === null || typeof title !== "string") continue;
    out.push({
      id: key,
      title,
      body: typeof body === "string" ? body : "",
      severity: typeof severity === "string" ? severity : "",
    });
  }
  return out;
}

export const visibleAnnouncements = (s: AnnouncementsState): Announcement[] =>
  s.announcements.filter((a) => !s.dismissed.includes(a.id));

export interface AnnouncementsDeps {
  api: Pick<Api, "clientBootstrap">;
  storage: SettingsStorage;
}

export function createAnnouncements({ api, storage }: AnnouncementsDeps) {
  const store: LocalStore<AnnouncementsState> = createLocalStore<AnnouncementsState>({
    announcements: [],
    dismissed: readTextList(KEYS.dismissedAnnouncements, storage),
  });
  // Written back once at start, so a list with bad entries is stored clean.
  writeJson(KEYS.dismissedAnnouncements, store.getState().dismissed, storage);

  return {
    store,

    /** The bootstrap request; its failure leaves no announcements and the flags as stored. */
    async load(): Promise<void> {
      let answer: Awaited<ReturnType<Api["clientBootstrap"]>>;
      try {
        answer = await api.clientBootstrap();
      } catch {
        return;
      }
      store.setState({ announcements: readableAnnouncements(answer?.announcements) });
      writeJson(KEYS.clientFeatureFlags, answer?.feature_flags ?? {}, storage);
    },

    dismiss(id: string): void {
      const { dismissed } = store.getState();
      if (dismissed.includes(id)) return;
      const next = [...dismissed, id];
      writeJson(KEYS.dismissedAnnouncements, next, storage);
      store.setState({ dismissed: next });
    },
  };
}

export type Announcements = ReturnType<typeof createAnnouncements>;

/** The announcements of this run. */
export const announcements: Announcements = createAnnouncements({
  api: defaultApi,
  storage: persistentStorage,
});
