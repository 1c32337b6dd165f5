/**
 * Game detection: inside the desktop host and while the user has it on, the host's
 * process list is read at once and every 15 s; a known game's title (with a cover from
 * the service when its name matches) becomes the detected activity. Off, outside the
 * host or stopped, nothing is polled and the activity is empty.
 */
import { KEYS } from "../state/keys";
import { createLocalStore, type LocalStore } from "../state/localStore";
import { readFlag, writeFlag } from "../state/settings";
import type { SettingsStorage } from "../state/storage";
import type { TimerId, Timers } from "../state/timers";
import { acceptedCover } from "./covers";
import { findGame } from "./games";

/** How often the running programs are read while detection runs. */
export const POLL_MS = 15_000;

export interface DetectedGame {
  /** The user's switch "Автоопределение игр". */
  enabled: boolean;
  /** The detected game's title, or none. */
  game: string | null;
  /** Its cover picture, when the service knows one that matches. */
  cover: string | null;
}

export interface DetectionDeps {
  insideHost(): boolean;
  /** The host's `list_running_processes`. */
  listProcesses(): Promise<unknown>;
  /** The service's game lookup (sent without a token). */
  lookup(title: string): Promise<unknown>;
  timers: Timers;
  storage: SettingsStorage;
}

export interface GameDetection {
  store: LocalStore<DetectedGame>;
  /** Starts following the switch (polling when on); returns the way to stop. */
  start(): () => void;
  setEnabled(on: boolean): void;
}

export function createGameDetection(deps: DetectionDeps): GameDetection {
  const store = createLocalStore<DetectedGame>({
    enabled: readFlag(KEYS.gameAutodetect, true, deps.storage),
    game: null,
    cover: null,
  });
  let started = false;
  let timer: TimerId | null = null;
  // Each poll takes the next number; a result is kept only while its loop still runs
  // and no later poll has answered before it.
  let loop = 0;
  let polls = 0;
  let newestApplied = 0;

  const clear = () => {
    if (store.getState().game !== null || store.getState().cover !== null)
      store.setState({ game: null, cover: null });
  };

  async function poll(loopId: number) {
    const pollId = ++polls;
    let names: unknown;
    try {
      names = await deps.listProcesses();
    } catch {
      names = [];
    }
    const found = findGame(Array.isArray(names) ? names : []);
    let cover: string | null = null;
    if (found) {
      try {
        cover = acceptedCover(await deps.lookup(found.title), found.title);
      } catch {
        cover = null;
      }
    }
    if (loopId !== loop || pollId < newestApplied) return;
    newestApplied = pollId;
    store.setState({ game: found?.title ?? null, cover });
  }

  function stopLoop() {
    loop++;
    if (timer !== null) deps.timers.clearInterval(timer);
    timer = null;
  }

  function follow() {
    stopLoop();
    if (!started || !store.getState().enabled || !deps.insideHost()) {
      clear();
      return;
    }
    const loopId = loop;
    void poll(loopId);
    timer = deps.timers.setInterval(() => void poll(loopId), POLL_MS);
  }

  return {
    store,
    start() {
      started = true;
      store.setState({ enabled: readFlag(KEYS.gameAutodetect, true, deps.storage) });
      follow();
      return () => {
        started = false;
        stopLoop();
        clear();
      };
    },
    setEnabled(on) {
      writeFlag(KEYS.gameAutodetect, on, deps.storage);
      store.setState({ enabled: on });
      follow();
    },
  };
}
