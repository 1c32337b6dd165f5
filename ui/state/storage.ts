/** The part of the web view's storage the client uses. */
export type SettingsStorage = Pick<Storage, "getItem" | "setItem" | "removeItem"> & {
  /** Every stored key; only what clears a whole family of keys (the drafts) needs it. */
  keys?(): string[];
};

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
    keys() {
      try {
        const storage = inner() as Partial<Storage> & SettingsStorage;
        if (storage?.keys) return storage.keys();
        if (typeof storage?.length !== "number" || !storage.key) return [];
        const keys: string[] = [];
        for (let i = 0; i < storage.length; i++) {
          const key = storage.key(i);
          if (key !== null) keys.push(key);
        }
        return keys;
      } catch {
        return [];
      }
    },
  };
}

/** The web view's persistent storage; looked up at each use so tests may replace it. */
export const persistentStorage: SettingsStorage = tolerantStorage(() => globalThis.localStorage);

/** The window's own storage, which does not outlive the window. */
export const windowStorage: SettingsStorage = tolerantStorage(() => globalThis.sessionStorage);
