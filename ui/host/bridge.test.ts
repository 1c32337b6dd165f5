import { afterEach, describe, expect, it, vi } from "vitest";
import {
  channel,
  followWindowTheme,
  HostUnavailableError,
  invoke,
  isInsideHost,
  listen,
  type HostBridge,
} from "./bridge";

type Handler = (event: { event: string; id: number; payload: unknown }) => void;

/** A stand-in for the injected object: answers from a table and delivers like the host. */
function installFakeHost(commands: Record<string, (args: Record<string, unknown>) => unknown>) {
  const listeners = new Map<number, { event: string; handler: Handler }>();
  const channels = new Map<number, (message: unknown) => void>();
  let nextId = 1;
  const host: HostBridge = {
    invoke: async (command, args = {}) => {
      const run = commands[command];
      if (!run) throw new Error(`unknown command \`${command}\``);
      return run(JSON.parse(JSON.stringify(args)));
    },
    listen: async (event, handler) => {
      const id = nextId++;
      listeners.set(id, { event, handler });
      return () => void listeners.delete(id);
    },
    channel: (onmessage) => {
      const id = nextId++;
      channels.set(id, onmessage);
      return {
        id,
        close: () => void channels.delete(id),
        toJSON: () => ({ __channel: id }),
      } as never;
    },
  };
  (globalThis as Record<string, unknown>).__zelvoHost = host;
  return {
    emit(event: string, payload: unknown) {
      for (const [id, l] of listeners) if (l.event === event) l.handler({ event, id, payload });
    },
    send(id: number, message: unknown) {
      channels.get(id)?.(message);
    },
  };
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>).__zelvoHost;
});

describe("outside the host", () => {
  it("says so, and every call fails without a message of its own", async () => {
    expect(isInsideHost()).toBe(false);
    await expect(invoke("list_capture_sources")).rejects.toBeInstanceOf(HostUnavailableError);
    await expect(invoke("list_capture_sources")).rejects.toHaveProperty("message", "");
    await expect(listen("zelvo://window-closing", () => {})).rejects.toBeInstanceOf(
      HostUnavailableError,
    );
    expect(() => channel(() => {})).toThrow(HostUnavailableError);
  });
});

describe("inside the host", () => {
  it("is detected anew at each use", () => {
    expect(isInsideHost()).toBe(false);
    installFakeHost({});
    expect(isInsideHost()).toBe(true);
  });

  it("passes commands and arguments through and the host's errors back", async () => {
    installFakeHost({ mark_capture_window: (args) => args.id === 7 });
    await expect(invoke<boolean>("mark_capture_window", { id: 7 })).resolves.toBe(true);
    await expect(invoke<boolean>("mark_capture_window", { id: 8 })).resolves.toBe(false);
    await expect(invoke("format_disk")).rejects.toThrow("unknown command `format_disk`");
  });

  it("delivers events until the listener is undone", async () => {
    const host = installFakeHost({});
    const seen: unknown[] = [];
    const stop = await listen<string>("zelvo://presence-status", (e) => seen.push(e.payload));
    host.emit("zelvo://presence-status", "idle");
    host.emit("zelvo://window-closing", null);
    stop();
    host.emit("zelvo://presence-status", "dnd");
    expect(seen).toEqual(["idle"]);
  });

  it("hands a channel's messages over in order", () => {
    const host = installFakeHost({});
    const onmessage = vi.fn();
    const ch = channel<{ event: string }>(onmessage);
    host.send(ch.id, { event: "Started" });
    host.send(ch.id, { event: "Finished" });
    expect(onmessage.mock.calls).toEqual([[{ event: "Started" }], [{ event: "Finished" }]]);
  });
});

describe("window theme", () => {
  it("reports the theme at start and on each change, and nothing outside the host", async () => {
    type State = { themeMode: "dark" | "light"; other: number };
    type Listener = (now: State, before: State) => void;
    let state: State = { themeMode: "dark", other: 0 };
    const listeners = new Set<Listener>();
    const store = {
      getState: () => state,
      setState(patch: Partial<State>) {
        const before = state;
        state = { ...state, ...patch };
        listeners.forEach((l) => l(state, before));
      },
      subscribe(listener: Listener) {
        listeners.add(listener);
        return () => void listeners.delete(listener);
      },
    };
    // Outside the host the interface works as before.
    followWindowTheme(store)();

    const reported: unknown[] = [];
    installFakeHost({ set_window_theme: (args) => void reported.push(args.mode) });
    const stop = followWindowTheme(store);
    store.setState({ other: 1 });
    store.setState({ themeMode: "light" });
    stop();
    store.setState({ themeMode: "dark" });
    await Promise.resolve();
    expect(reported).toEqual(["dark", "light"]);
  });
});
