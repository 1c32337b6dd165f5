/**
 * Starting and stopping the own screen share, and the camera: which way a share is
 * chosen (the host's picker, the Linux host's confirmation, or the environment's own
 * chooser), the picker's list and selection, and the window marking around the capture
 * request. The state lives here, outside the components, so a re-drawn main view or a
 * tab switch keeps the picker as it was.
 */
import { createLocalStore, type LocalStore } from "../../state/localStore";
import type { CaptureTarget, ScreenShareOptions } from "../types";

/** A screen or window the host can capture, as the picker shows it. */
export interface CaptureSource {
  /** The host's number for it; for a window, the argument of the marking commands. */
  id: number;
  kind: "screen" | "window";
  title: string;
  app_name: string;
  /** An image the picker may show directly, or empty. */
  thumbnail: string | null;
  is_primary: boolean;
}

export type SourceKind = CaptureSource["kind"];

export interface PickerState {
  /** The host has not answered the latest list request yet. */
  loading: boolean;
  sources: CaptureSource[];
  error: string | null;
  /** The chosen source as `kind:id`; it does not depend on the tab and outlives a refresh. */
  selected: string | null;
  tab: SourceKind;
}

export interface ShareFields {
  /** The share picker while it is open. */
  picker: PickerState | null;
  /** The whole-screen confirmation of the Linux host is open. */
  confirming: boolean;
}

/** The manager operations a share uses. */
export interface ShareManager {
  startScreenShare(options: ScreenShareOptions, target?: CaptureTarget): Promise<void>;
  stopScreenShare(): Promise<void>;
  setCameraEnabled(on: boolean): Promise<void>;
}

export interface ShareDeps {
  /** The environment's user-agent text. */
  userAgent: () => string;
  /** Whether the interface runs inside the desktop host. */
  insideHost: () => boolean;
  /** A host command; fails with the host's message. */
  invoke: (command: string, args?: Record<string, unknown>) => Promise<unknown>;
  /** The media session, once the first join made it. */
  manager: () => ShareManager | null;
  /** The stored quality, frame rate and system sound. */
  options: () => ScreenShareOptions;
}

const LIST_FAILED = "Не удалось получить список источников";

export const sourceKey = (source: Pick<CaptureSource, "kind" | "id">) =>
  `${source.kind}:${source.id}`;

/** Whether the picker lets the user choose it: any window, and the primary screen only. */
export const isSelectable = (source: CaptureSource) =>
  source.kind === "window" || source.is_primary;

/** The chosen source, when it is in the current list. */
export const selectedSource = (picker: PickerState): CaptureSource | null =>
  picker.sources.find((s) => sourceKey(s) === picker.selected) ?? null;

/**
 * The host's answer as source records: entries of another shape are left out, and a
 * thumbnail is kept only when it is an inline image (it goes into an image's address).
 */
export function readSources(answer: unknown): CaptureSource[] {
  if (!Array.isArray(answer)) return [];
  const sources: CaptureSource[] = [];
  for (const entry of answer as unknown[]) {
    if (typeof entry !== "object" || entry === null) continue;
    const e = entry as Record<string, unknown>;
    if (e.kind !== "screen" && e.kind !== "window") continue;
    if (typeof e.id !== "number" || !Number.isInteger(e.id) || e.id < 0) continue;
    const thumbnail =
      typeof e.thumbnail === "string" && e.thumbnail.startsWith("data:image/") ? e.thumbnail : null;
    sources.push({
      id: e.id,
      kind: e.kind,
      title: typeof e.title === "string" ? e.title : "",
      app_name: typeof e.app_name === "string" ? e.app_name : "",
      thumbnail,
      is_primary: e.is_primary === true,
    });
  }
  return sources;
}

const failureMessage = (failure: unknown) =>
  failure instanceof Error && failure.message ? failure.message : LIST_FAILED;

export function createScreenShare(deps: ShareDeps) {
  const store: LocalStore<ShareFields> = createLocalStore<ShareFields>({
    picker: null,
    confirming: false,
  });
  // Each list request takes a number; an answer that is not the latest is dropped.
  let listing = 0;

  const updatePicker = (change: Partial<PickerState>) => {
    const picker = store.getState().picker;
    if (picker) store.setState({ picker: { ...picker, ...change } });
  };

  /** Clears the list and any earlier error and asks the host again; the selection stays. */
  async function refresh(): Promise<void> {
    if (!store.getState().picker) return;
    const mine = ++listing;
    updatePicker({ loading: true, sources: [], error: null });
    let sources: CaptureSource[];
    try {
      sources = readSources(await deps.invoke("list_capture_sources"));
    } catch (failure) {
      if (mine === listing)
        updatePicker({ loading: false, sources: [], error: failureMessage(failure) });
      return;
    }
    const picker = store.getState().picker;
    if (mine !== listing || !picker) return;
    const stillThere = sources.some((s) => sourceKey(s) === picker.selected);
    const primary = sources.find((s) => s.kind === "screen" && s.is_primary);
    updatePicker({
      loading: false,
      sources,
      selected: stillThere ? picker.selected : primary ? sourceKey(primary) : null,
    });
  }

  function openPicker(): Promise<void> {
    store.setState({
      picker: { loading: true, sources: [], error: null, selected: null, tab: "screen" },
    });
    return refresh();
  }

  function closePicker(): void {
    listing++;
    store.setState({ picker: null });
  }

  function select(source: CaptureSource): void {
    if (isSelectable(source)) updatePicker({ selected: sourceKey(source) });
  }

  const showTab = (tab: SourceKind) => updatePicker({ tab });

  /**
   * Shares the picked source. A window carries the capture marker in its title only for
   * the moment of the capture request: it is unmarked afterwards whatever happened.
   */
  async function startPicked(): Promise<void> {
    const picker = store.getState().picker;
    const source = picker && selectedSource(picker);
    if (!source) return;
    closePicker();
    let marked: number | null = null;
    if (source.kind === "window") {
      const answer = await deps.invoke("mark_capture_window", { id: source.id }).catch(() => false);
      if (answer === true) marked = source.id;
    }
    const target: CaptureTarget =
      source.kind === "window"
        ? { kind: "window", windowId: String(source.id) }
        : { kind: "screen" };
    try {
      await deps.manager()?.startScreenShare(deps.options(), target);
    } finally {
      if (marked !== null)
        await deps.invoke("unmark_capture_window", { id: marked }).catch(() => undefined);
    }
  }

  /**
   * The screen button. Inside the host on Windows the host's picker chooses; inside the
   * host elsewhere the engine takes the whole primary screen without asking, so the user
   * is asked first; in a browser the browser's own chooser decides.
   */
  async function toggleScreen(on: boolean): Promise<void> {
    if (!on) {
      await deps.manager()?.stopScreenShare();
      return;
    }
    if (!deps.insideHost()) {
      await deps.manager()?.startScreenShare(deps.options());
      return;
    }
    if (deps.userAgent().includes("Windows")) {
      await openPicker();
      return;
    }
    store.setState({ confirming: true });
  }

  /** The confirmation's answer: yes shares the whole screen, no leaves everything as it was. */
  async function answerWholeScreen(share: boolean): Promise<void> {
    if (!store.getState().confirming) return;
    store.setState({ confirming: false });
    if (share) await deps.manager()?.startScreenShare(deps.options(), { kind: "screen" });
  }

  /** The call ended: an open picker or question has nothing left to share into. */
  function dismiss(): void {
    closePicker();
    store.setState({ confirming: false });
  }

  const toggleCamera = async (on: boolean): Promise<void> => {
    await deps.manager()?.setCameraEnabled(on);
  };

  return {
    store,
    toggleScreen,
    toggleCamera,
    refresh,
    closePicker,
    select,
    showTab,
    startPicked,
    answerWholeScreen,
    dismiss,
  };
}

export type ScreenShare = ReturnType<typeof createScreenShare>;
