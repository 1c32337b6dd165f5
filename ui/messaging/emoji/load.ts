/**
 * The emoji catalogue comes with the pickers, not with the main window: it is fetched the
 * first time a picker needs it (or ahead of that, once the main window has settled).
 */
import { useEffect, useState } from "react";
import type * as CatalogueModule from "./catalogue";
import { EmojiPicker } from "./EmojiPicker";

export type Catalogue = typeof CatalogueModule;

let loaded: Catalogue | null = null;
let loading: Promise<Catalogue> | null = null;

/** The catalogue, fetched once; a failed fetch is tried again by the next caller. */
export function loadCatalogue(): Promise<Catalogue> {
  loading ??= import("./catalogue").then(
    (catalogue) => (loaded = catalogue),
    (error: unknown) => {
      loading = null;
      throw error;
    },
  );
  return loading;
}

/** The catalogue once it has come; until then `null`, and it is asked for. */
export function useCatalogue(): Catalogue | null {
  const [catalogue, setCatalogue] = useState(loaded);
  useEffect(() => {
    if (catalogue) return;
    let live = true;
    loadCatalogue().then(
      (c) => live && setCatalogue(c),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [catalogue]);
  return catalogue;
}

/**
 * Fetches the pickers' files once the page is idle (the main window drawn and its lists
 * in), so the first picker opened is filled at once.
 */
export function preloadPickers(): () => void {
  const fetchAll = () => {
    void loadCatalogue().catch(() => undefined);
    void EmojiPicker.preload().catch(() => undefined);
  };
  if (typeof requestIdleCallback === "function") {
    const id = requestIdleCallback(fetchAll, { timeout: IDLE_WAIT_MS });
    return () => cancelIdleCallback(id);
  }
  const id = setTimeout(fetchAll, IDLE_WAIT_MS);
  return () => clearTimeout(id);
}

/** The longest the pickers' files wait for an idle moment. */
const IDLE_WAIT_MS = 3_000;
