import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  createRealtimeConnection,
  SESSION_ENDED_CLOSE_CODE,
  type RealtimeStatus,
} from "./connection";
import { FakeSocket } from "./fakeSocket.fixture";

const TOKEN = "s3cr3t/T0ken+=";

function setup(onSessionEnded: (token: string) => Promise<boolean> = async () => true) {
  const statuses: RealtimeStatus[] = [];
  const lines: string[] = [];
  const received: unknown[] = [];
  const notices = { opened: 0, failed: 0 };
  const render = (parts: unknown[]) =>
    parts.map((p) => (typeof p === "string" ? p : JSON.stringify(p))).join(" ");
  const connection = createRealtimeConnection({
    address: (token) => `ws://chat.test/ws?token=${encodeURIComponent(token)}`,
    openSocket: (url) => new FakeSocket(url),
    timers: {
      setTimeout: (run, ms) => setTimeout(run, ms),
      clearTimeout: (h) => clearTimeout(h as number),
    },
    log: {
      info: (...parts) => lines.push(render(parts)),
      error: (...parts) => lines.push(`ERROR ${render(parts)}`),
    },
    setStatus: (s) => statuses.push(s),
    onOpened: () => (notices.opened += 1),
    onFailed: () => (notices.failed += 1),
    onMessage: (data) => received.push(data),
    onSessionEnded,
  });
  return { connection, statuses, lines, received, notices };
}

/** Milliseconds until the next socket opens, measured on the fake clock. */
function waitForNextSocket(): number {
  const before = FakeSocket.opened.length;
  let waited = 0;
  while (FakeSocket.opened.length === before) {
    if (waited > 60_000) throw new Error("no reconnect scheduled");
    vi.advanceTimersByTime(500);
    waited += 500;
  }
  return waited;
}

beforeEach(() => {
  vi.useFakeTimers();
  FakeSocket.opened = [];
});
afterEach(() => {
  vi.useRealTimers();
});

describe("realtime connection", () => {
  it("without a token stays offline and opens nothing", () => {
    const { connection, statuses } = setup();
    connection.start(null);
    connection.start("");
    expect(statuses).toEqual(["offline", "offline"]);
    expect(FakeSocket.opened).toHaveLength(0);
  });

  it("opens with the token in the address and goes connecting, then online", () => {
    const { connection, statuses, notices } = setup();
    connection.start(TOKEN);
    expect(FakeSocket.last().url).toBe(`ws://chat.test/ws?token=${encodeURIComponent(TOKEN)}`);
    expect(statuses).toEqual(["connecting"]);
    FakeSocket.last().open();
    expect(statuses).toEqual(["connecting", "online"]);
    expect(notices.opened).toBe(1);
  });

  it("waits 1, 2, 4, 8, 15, 15 s between failed attempts and 1 s again after an opening", () => {
    const { connection, notices } = setup();
    connection.start(TOKEN);
    const waits: number[] = [];
    for (let i = 0; i < 6; i++) {
      FakeSocket.last().fail();
      waits.push(waitForNextSocket());
    }
    expect(waits).toEqual([1_000, 2_000, 4_000, 8_000, 15_000, 15_000]);
    expect(notices.failed).toBe(6);

    FakeSocket.last().open();
    FakeSocket.last().drop(1001, "going away", true);
    expect(waitForNextSocket()).toBe(1_000);
    FakeSocket.last().fail();
    expect(waitForNextSocket()).toBe(2_000);
  });

  it("goes offline on an error and on a close, and reconnects only after the close", () => {
    const { connection, statuses } = setup();
    connection.start(TOKEN);
    const socket = FakeSocket.last();
    socket.open();
    socket.onerror?.call(socket as unknown as WebSocket, new Event("error"));
    expect(statuses.at(-1)).toBe("offline");
    vi.advanceTimersByTime(30_000);
    expect(FakeSocket.opened).toHaveLength(1);
    socket.drop();
    vi.advanceTimersByTime(1_000);
    expect(FakeSocket.opened).toHaveLength(2);
    expect(statuses.at(-1)).toBe("connecting");
  });

  it("a new token ends the old connection and starts the new one at the first delay", () => {
    const { connection, received } = setup();
    connection.start("first");
    for (let i = 0; i < 3; i++) {
      FakeSocket.last().fail();
      waitForNextSocket();
    }
    const old = FakeSocket.last();
    old.open();
    connection.start("second");
    expect(old.closeCalls).toBe(1);
    const fresh = FakeSocket.last();
    expect(fresh.url).toContain("token=second");
    // The ended socket's late events change nothing and schedule nothing.
    old.receive('{"op":"typing.start","d":{}}');
    old.drop();
    fresh.fail();
    expect(waitForNextSocket()).toBe(1_000);
    expect(received).toEqual([]);
    expect(FakeSocket.opened.filter((s) => s.url.includes("first"))).toHaveLength(4);
  });

  it("stop cancels a scheduled reconnect and ignores everything afterwards", () => {
    const { connection, statuses, received, notices } = setup();
    connection.start(TOKEN);
    const socket = FakeSocket.last();
    socket.fail();
    const failedBefore = notices.failed;
    connection.stop();
    vi.advanceTimersByTime(60_000);
    expect(FakeSocket.opened).toHaveLength(1);
    socket.open();
    socket.receive("late");
    socket.fail();
    expect(received).toEqual([]);
    expect(notices.failed).toBe(failedBefore);
    expect(statuses.at(-1)).toBe("offline");
  });

  it("closes a socket that is still connecting once it opens, not before", () => {
    const { connection, statuses } = setup();
    connection.start(TOKEN);
    const pending = FakeSocket.last();
    connection.start("other");
    expect(pending.closeCalls).toBe(0);
    const before = statuses.length;
    pending.open();
    expect(pending.closeCalls).toBe(1);
    expect(statuses.length).toBe(before);
  });

  it("passes received data on only from the live socket", () => {
    const { connection, received } = setup();
    connection.start(TOKEN);
    FakeSocket.last().open();
    FakeSocket.last().receive('{"op":"x","d":{}}');
    expect(received).toEqual(['{"op":"x","d":{}}']);
  });

  it("logs each step with the token masked and never in the clear", () => {
    const { connection, lines } = setup();
    connection.start(TOKEN);
    FakeSocket.last().open();
    FakeSocket.last().fail(4001);
    expect(lines).toEqual([
      "[realtime] connecting to ws://chat.test/ws?token=***",
      "[realtime] connected",
      expect.stringMatching(/^ERROR \[realtime\] error .*"readyState":3.*token=\*\*\*/),
      expect.stringMatching(/^\[realtime\] closed .*"code":4001.*"clean":false/),
    ]);
    const encoded = encodeURIComponent(TOKEN);
    for (const line of lines) {
      expect(line).not.toContain(TOKEN);
      expect(line).not.toContain(encoded);
    }
  });

  it("treats a socket that cannot be created as a failed attempt, masking the platform text", () => {
    const lines: string[] = [];
    let failed = 0;
    const connection = createRealtimeConnection({
      address: (token) => `ws://bad host/ws?token=${token}`,
      openSocket: (url) => {
        throw new SyntaxError(`The URL '${url}' is invalid.`);
      },
      timers: {
        setTimeout: (run, ms) => setTimeout(run, ms),
        clearTimeout: (h) => clearTimeout(h as number),
      },
      log: {
        info: (...p) => lines.push(JSON.stringify(p)),
        error: (...p) => lines.push(JSON.stringify(p)),
      },
      setStatus: () => {},
      onOpened: () => {},
      onFailed: () => (failed += 1),
      onSessionEnded: async () => true,
      onMessage: () => {},
    });
    connection.start("abc");
    expect(failed).toBe(1);
    vi.advanceTimersByTime(1_000);
    expect(failed).toBe(2);
    expect(lines.join("\n")).not.toContain("abc");
    connection.stop();
  });
});

describe("a connection the service ends for its token", () => {
  it("is not reopened with the same token: the session is renewed once instead", async () => {
    const ended = vi.fn(async () => false);
    const { connection, statuses } = setup(ended);
    connection.start(TOKEN);
    FakeSocket.last().open();
    FakeSocket.last().drop(SESSION_ENDED_CLOSE_CODE, "session ended", true);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(ended).toHaveBeenCalledExactlyOnceWith(TOKEN);
    expect(FakeSocket.opened).toHaveLength(1);
    expect(statuses.at(-1)).toBe("offline");
    // The renewed token opens a connection as any new token does.
    connection.start("renewed");
    expect(FakeSocket.opened).toHaveLength(2);
    expect(FakeSocket.last().url).toContain("token=renewed");
  });

  it("tries the same token again after the usual delay when the renewal could not run", async () => {
    const ended = vi.fn(async () => true);
    setup(ended).connection.start(TOKEN);
    FakeSocket.last().drop(SESSION_ENDED_CLOSE_CODE);
    await vi.advanceTimersByTimeAsync(0);
    expect(waitForNextSocket()).toBe(1_000);
    expect(ended).toHaveBeenCalledOnce();
  });

  it.each([1000, 1006, 1011, 4000, 4002])(
    "any other close (%i) reconnects without a renewal",
    (code) => {
      const ended = vi.fn(async () => false);
      setup(ended).connection.start(TOKEN);
      FakeSocket.last().open();
      FakeSocket.last().drop(code);
      expect(waitForNextSocket()).toBe(1_000);
      expect(ended).not.toHaveBeenCalled();
    },
  );
});
