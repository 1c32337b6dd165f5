import { describe, expect, it, vi } from "vitest";
import { createMainViewStore } from "../mainView";
import { createNoticeLine } from "../notice";
import type { Timers } from "../timers";
import type { BridgeChannel, UpdateBridge } from "./hostUpdates";
import {
  AUTOMATIC_CHECK_DELAY_MS,
  UPDATE_TEXTS,
  createAutomaticUpdateCheck,
  createUpdateBusyStore,
  runUpdateCheck,
} from "./updater";

type Outcome = { ok: unknown } | { error: string };

/**
 * A host that answers each command at once and its reply channel when the test says so,
 * like the real host whose work runs on background workers.
 */
function fakeHost(inHost = true) {
  const channels = new Map<number, (message: unknown) => void>();
  const closed = new Set<number>();
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const waiting: { command: string; reply: number; onEvent?: number }[] = [];
  let nextId = 1;
  const channelId = (value: unknown) => (value as BridgeChannel).toJSON() as { __channel: number };

  const bridge: UpdateBridge = {
    inHost: () => inHost,
    invoke(command, args) {
      calls.push({ command, args: JSON.parse(JSON.stringify(args)) });
      waiting.push({
        command,
        reply: channelId(args.reply).__channel,
        onEvent: args.onEvent ? channelId(args.onEvent).__channel : undefined,
      });
      return Promise.resolve(null);
    },
    channel(onmessage) {
      const id = nextId++;
      channels.set(id, onmessage);
      return { toJSON: () => ({ __channel: id }), close: () => closed.add(id) };
    },
  };

  /** Ends the oldest waiting command, sending `events` to its event channel first. */
  async function answer(command: string, outcome: Outcome, events: unknown[] = []) {
    await vi.waitFor(() => expect(waiting[0]?.command).toBe(command));
    const call = waiting.shift()!;
    for (const e of events) channels.get(call.onEvent!)!(e);
    channels.get(call.reply)!(outcome);
    await Promise.resolve();
  }
  return { bridge, calls, closed, answer };
}

function setup(inHost = true) {
  const host = fakeHost(inHost);
  const view = createMainViewStore(false);
  view.getState().setNotice("прежний текст");
  const busy = createUpdateBusyStore();
  const log = { log: vi.fn(), error: vi.fn() };
  const deps = { bridge: host.bridge, notice: createNoticeLine(view), busy, log };
  const notice = () => view.getState().notice;
  const lines = () => log.log.mock.calls.map((c) => c[0]);
  return { host, deps, busy, log, notice, lines };
}

const descriptor = {
  rid: 7,
  currentVersion: "0.2.14",
  version: "0.3.0",
  date: null,
  body: null,
  rawJson: {},
};

describe("update check routine", () => {
  it("outside the host only the manual check says so, without calling anything", async () => {
    for (const silent of [false, true]) {
      const t = setup(false);
      await runUpdateCheck(silent, t.deps);
      expect(t.notice()).toBe(silent ? "прежний текст" : UPDATE_TEXTS.outsideHost);
      expect(t.host.calls).toEqual([]);
      expect(t.busy.getState().busy).toBe(false);
    }
  });

  it("no update: the manual check says so, the automatic one shows nothing", async () => {
    for (const silent of [false, true]) {
      const t = setup();
      const done = runUpdateCheck(silent, t.deps);
      await t.host.answer("update_check", { ok: null });
      await done;
      expect(t.notice()).toBe(silent ? "прежний текст" : UPDATE_TEXTS.upToDate);
      expect(t.lines()).toEqual([
        "[updater] checking for updates...",
        "[updater] no update available",
      ]);
    }
  });

  it("a found update is announced and installed in both modes", async () => {
    for (const silent of [false, true]) {
      const t = setup();
      const done = runUpdateCheck(silent, t.deps);
      await t.host.answer("update_check", { ok: descriptor });
      expect(t.notice()).toBe("Найдена версия 0.3.0. Загружаю обновление...");
      await t.host.answer("update_download_and_install", { ok: null }, [
        { event: "Started", data: { contentLength: 3 } },
        { event: "Progress", data: { chunkLength: 3 } },
        { event: "Finished" },
      ]);
      await done;
      expect(t.notice()).toBe(UPDATE_TEXTS.installed);
      expect(t.lines()).toEqual([
        "[updater] checking for updates...",
        "[updater] update found: 0.3.0, downloading...",
        "[updater] update installed successfully",
      ]);
      const download = t.host.calls[1];
      expect(download.command).toBe("update_download_and_install");
      expect(download.args.rid).toBe(7);
      // Both channels of the download are closed once it has ended.
      expect(t.host.closed.size).toBe(3);
    }
  });

  it.each([
    ["check fails with a message", "check", "Could not fetch a valid release JSON from the remote"],
    ["check fails without a message", "check", ""],
    ["install fails", "install", "the update's signature does not match the downloaded file"],
  ])("%s: shown if manual or once a version was shown", async (_name, where, message) => {
    for (const silent of [false, true]) {
      const t = setup();
      const done = runUpdateCheck(silent, t.deps);
      if (where === "check") {
        await t.host.answer("update_check", { error: message });
      } else {
        await t.host.answer("update_check", { ok: descriptor });
        await t.host.answer("update_download_and_install", { error: message }, [
          { event: "Finished" },
        ]);
      }
      await done;
      const expected = message || UPDATE_TEXTS.failed;
      // An announced version must not stay up once its download or install failed.
      const silentNotice = where === "install" ? expected : "прежний текст";
      expect(t.notice()).toBe(silent ? silentNotice : expected);
      expect(t.log.error).toHaveBeenCalledWith(
        "[updater] check/install failed:",
        expect.any(Error),
      );
      expect(t.busy.getState().busy).toBe(false);
    }
  });

  it("a refused command is a failure too", async () => {
    const t = setup();
    t.deps.bridge.invoke = () => Promise.reject(new Error("unknown command `update_check`"));
    await runUpdateCheck(false, t.deps);
    expect(t.notice()).toBe("unknown command `update_check`");
  });

  it("is busy from the start of a check to its end", async () => {
    const t = setup();
    const seen: boolean[] = [];
    t.busy.subscribe((s) => seen.push(s.busy));
    const done = runUpdateCheck(false, t.deps);
    expect(t.busy.getState().busy).toBe(true);
    expect(t.notice()).toBeNull(); // a manual check clears the line first
    await t.host.answer("update_check", { ok: descriptor });
    expect(t.busy.getState().busy).toBe(true);
    await t.host.answer("update_download_and_install", { ok: null });
    await done;
    expect(seen).toEqual([true, false]);
  });
});

describe("automatic update check", () => {
  function fakeTimers() {
    const pending = new Map<number, { at: number; fn: () => void }>();
    let now = 0;
    let next = 1;
    const timers = {
      setTimeout: (fn: () => void, ms: number) => {
        pending.set(next, { at: now + ms, fn });
        return next++ as unknown as ReturnType<typeof setTimeout>;
      },
      clearTimeout: (id: unknown) => pending.delete(id as number),
      setInterval: () => 0 as unknown as ReturnType<typeof setTimeout>,
      clearInterval: () => {},
    } satisfies Timers;
    const advance = (ms: number) => {
      now += ms;
      for (const [id, t] of [...pending]) {
        if (t.at <= now) {
          pending.delete(id);
          t.fn();
        }
      }
    };
    return { timers, advance, pending };
  }

  it("runs once, 2,200 ms after the main view is first shown", () => {
    const clock = fakeTimers();
    const run = vi.fn(() => Promise.resolve());
    const auto = createAutomaticUpdateCheck(run, () => true, clock.timers);
    auto.mainViewShown();
    clock.advance(AUTOMATIC_CHECK_DELAY_MS - 1);
    expect(run).not.toHaveBeenCalled();
    clock.advance(1);
    expect(run).toHaveBeenCalledTimes(1);
    auto.mainViewShown()();
    clock.advance(10_000);
    expect(run).toHaveBeenCalledTimes(1);
  });

  it("leaving the main view before the delay cancels it for the run", () => {
    const clock = fakeTimers();
    const run = vi.fn(() => Promise.resolve());
    const auto = createAutomaticUpdateCheck(run, () => true, clock.timers);
    const leave = auto.mainViewShown();
    clock.advance(2_000);
    leave();
    expect(clock.pending.size).toBe(0);
    auto.mainViewShown();
    clock.advance(10_000);
    expect(run).not.toHaveBeenCalled();
  });

  it("is not scheduled outside the host", () => {
    const clock = fakeTimers();
    const run = vi.fn(() => Promise.resolve());
    createAutomaticUpdateCheck(run, () => false, clock.timers).mainViewShown();
    expect(clock.pending.size).toBe(0);
  });
});
