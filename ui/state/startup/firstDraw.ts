/**
 * The open channel's messages are what the user waits for after signing in: the parts of
 * the main window that can wait (the member list, the files of overlays and pickers
 * fetched ahead) come once the first list of messages of this run is on screen. They
 * never wait for a list that does not come: at most FIRST_DRAW_WAIT_MS after the main
 * window is drawn, and at once when the window has no list to show.
 */
import { startTransition, useEffect, useState, type ReactNode } from "react";
import { createLocalStore, type LocalStore } from "../localStore";
import { systemTimers, type Timers } from "../timers";
import { frameHooks } from "./hooks";

/** How long the parts that wait for the first messages wait at most, from the window's draw. */
export const FIRST_DRAW_WAIT_MS = 1_000;

/** How long a task waits for a frame before it runs anyway (a hidden window draws none). */
const NO_FRAME_WAIT_MS = 200;

/**
 * Runs `task` once the page has drawn what it was given (in a task after the next
 * frame), or after a short wait when no frame comes.
 */
export function afterDraw(task: () => void, timers: Timers = systemTimers): void {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    task();
  };
  globalThis.requestAnimationFrame?.(() => timers.setTimeout(run, 0));
  timers.setTimeout(run, NO_FRAME_WAIT_MS);
}

export interface FirstDraw {
  /** `drawn` turns true once, and stays. */
  store: LocalStore<{ drawn: boolean }>;
  /** Follows the channel loads until the first list is drawn; returns the way to stop. */
  start(): () => void;
  /** The main window is on screen: the longest wait starts (once). */
  windowShown(): void;
  /** The window has no list of messages to show (no channel, or the home zone). */
  nothingToDraw(): void;
  /**
   * Runs `task` once the first messages are drawn (at once if they are), or after
   * `atMostMs` if given and they are not drawn by then; returns the way to give up.
   */
  whenDrawn(task: () => void, atMostMs?: number): () => void;
}

export function createFirstDraw(
  timers: Timers = systemTimers,
  frame: (task: () => void) => void = (task) => afterDraw(task, timers),
): FirstDraw {
  const store = createLocalStore({ drawn: false });
  let waiting = false;
  const drawn = () => {
    if (!store.getState().drawn) store.setState({ drawn: true });
  };
  return {
    store,
    start() {
      const onLoaded = () => frame(drawn);
      frameHooks.messagesLoaded.add(onLoaded);
      return () => void frameHooks.messagesLoaded.delete(onLoaded);
    },
    windowShown() {
      if (waiting || store.getState().drawn) return;
      waiting = true;
      timers.setTimeout(drawn, FIRST_DRAW_WAIT_MS);
    },
    nothingToDraw: drawn,
    whenDrawn(task, atMostMs) {
      if (store.getState().drawn) {
        task();
        return () => undefined;
      }
      let live = true;
      const giveUp = () => {
        live = false;
        stop();
        if (timer !== null) timers.clearTimeout(timer);
      };
      const run = () => {
        if (!live) return;
        giveUp();
        task();
      };
      const stop = store.subscribe((state) => {
        if (state.drawn) run();
      });
      const timer = atMostMs === undefined ? null : timers.setTimeout(run, atMostMs);
      return giveUp;
    },
  };
}

/** The first draw of this run's messages. */
export const firstDraw = createFirstDraw();

/**
 * Whether the parts that wait for the first messages may be drawn now. Their first draw
 * is a transition: it gives way to input and to whatever else is drawn meanwhile.
 */
export function useFirstMessagesDrawn(draw: FirstDraw = firstDraw): boolean {
  const [drawn, setDrawn] = useState(() => draw.store.getState().drawn);
  useEffect(() => {
    draw.windowShown();
    return draw.whenDrawn(() => startTransition(() => setDrawn(true)));
  }, [draw]);
  return drawn;
}

/** Draws `children` once the first messages of this run are on screen. */
export function AfterFirstMessages({
  children,
  draw = firstDraw,
}: {
  children: ReactNode;
  draw?: FirstDraw;
}): ReactNode {
  return useFirstMessagesDrawn(draw) ? children : null;
}
