/** The part of the web view's storage the client uses. */
export type SettingsStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

/**
 * Wraps a storage so that it never throws: a refused write (storage full, storage
 * disabled) is dropped and the caller keeps its value in memory; a refused read
 * counts as a missing key.
 */
export function tolerantStorage(inner: () => SettingsStorage | undefined): SettingsStorage {
  return {
    getItem(key) {
      try {
        return inner()?.getItem(key) ?? null;
      } catch {
        return null;
      }
    },
    setItem(key, value) {
      try {
        inner()?.setItem(key, value);
      } catch {
        // Nothing to do: the setting lives on in memory for this run.
      }
    },
    removeItem(key) {
      try {
        inner()?.removeItem(key);
      } catch {
        // As for setItem.
      }
    },
  };
}

/** The web view's persistent storage; looked up at each use so tests may replace it. */
export const persistentStorage: SettingsStorage = tolerantStorage(() => globalThis.localStorage);

/** The window's own storage, which does not outlive the window. */
export const windowStorage: SettingsStorage = tolerantStorage(() => globalThis.sessionStorage);
