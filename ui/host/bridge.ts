/**
 * The interface's only way to the desktop host. The host puts its bridge object on the
 * page's global scope before any script runs; outside the host it is missing and every
 * host feature is skipped.
 */

/** What a listener receives: the event's name, the listener's id and the payload. */
export interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

/** A channel for the messages the host sends during one command. */
export interface HostChannel {
  readonly id: number;
  /** Stops delivery to this channel. */
  close(): void;
}

/** The global object the host injects (see the host's bridge protocol). */
export interface HostBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: HostEvent<unknown>) => void): Promise<() => void>;
  channel(onmessage: (message: unknown) => void): HostChannel;
}

const GLOBAL = "__zelvoHost";

function hostBridge(): HostBridge | undefined {
  return (globalThis as Record<string, unknown>)[GLOBAL] as HostBridge | undefined;
}

/** Whether the interface runs inside the desktop host: a plain presence check, each time. */
export function isInsideHost(): boolean {
  return hostBridge() !== undefined;
}

/**
 * A host call made outside the host. Its message is empty, so a screen that shows "the
 * host's message, or its own text when there is none" shows its own text.
 */
export class HostUnavailableError extends Error {
  constructor() {
    super("");
    this.name = "HostUnavailableError";
  }
}

function required(): HostBridge {
  const bridge = hostBridge();
  if (!bridge) throw new HostUnavailableError();
  return bridge;
}

/** Calls a host command with named arguments; fails with the host's error text. */
export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await required().invoke(command, args)) as T;
}

/** Listens to a host event; resolves to the function that stops listening. */
export async function listen<T>(
  event: string,
  handler: (event: HostEvent<T>) => void,
): Promise<() => void> {
  return required().listen(event, handler as (event: HostEvent<unknown>) => void);
}

/** Opens a channel; pass it among a command's arguments to receive its messages in order. */
export function channel<T>(onmessage: (message: T) => void): HostChannel {
  return required().channel(onmessage as (message: unknown) => void);
}

/**
 * Tells the host the interface's theme, so its window shows the theme's background
 * before the page paints, from the next start on. Outside the host, and when the host
 * refuses, nothing happens: the window keeps the background it has.
 */
export function setWindowTheme(mode: "dark" | "light"): void {
  if (!isInsideHost()) return;
  invoke("set_window_theme", { mode }).catch(() => undefined);
}

/**
 * Keeps the host's window background on the interface's theme: now, and on each change
 * of `themeMode` in `store`.
 */
export function followWindowTheme(store: {
  getState(): { themeMode: "dark" | "light" };
  subscribe(
    listener: (now: { themeMode: "dark" | "light" }, before: { themeMode: string }) => void,
  ): () => void;
}): () => void {
  setWindowTheme(store.getState().themeMode);
  return store.subscribe((now, before) => {
    if (now.themeMode !== before.themeMode) setWindowTheme(now.themeMode);
  });
}
