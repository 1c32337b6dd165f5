import { describe, expect, it, vi } from "vitest";
import { KEYS } from "../state/keys";
import type { Timers } from "../state/timers";
import { MemoryStorage } from "../test/memoryStorage";
import { acceptedCover, gameNamesMatch, normaliseGameName } from "./covers";
import { POLL_MS, createGameDetection, type DetectionDeps } from "./detection";
import { GAME_TABLE, findGame } from "./games";

describe("finding the game", () => {
  it("holds the 42 executables, keyed in lower case with their extension", () => {
    expect(GAME_TABLE.size).toBe(42);
    for (const key of GAME_TABLE.keys()) expect(key).toMatch(/^[^A-Z]+\.exe$/);
  });

  it.each([
    [["bash", "cs2.exe", "dota2.exe"], "Counter-Strike 2", "cs2.exe"],
    [["dota2.exe", "cs2.exe"], "Dota 2", "dota2.exe"],
    [["league of legends.exe"], "League of Legends", "league of legends.exe"],
    // A native Linux build, by its executable's name without ".exe".
    [["factorio"], "Factorio", "factorio"],
    [["hl2_linux", "zsh"], "Half-Life 2", "hl2_linux"],
    [[7, null, "aces.exe"], "War Thunder", "aces.exe"],
  ])("%j → %s", (names, title, executable) => {
    expect(findGame(names)).toEqual({ title, executable });
  });

  it.each([[[]], [["CS2.EXE", "factorio.exe.bak", "wine64-preloader", "cs2 "]]])(
    "%j → no game",
    (names) => {
      expect(findGame(names)).toBeNull();
    },
  );
});

describe("accepting a cover", () => {
  it.each([
    ["Counter Strike 2", "Counter-Strike 2", true],
    ["counter-strike: 2", "Counter-Strike 2", true],
    ["VALORANT ", "Valorant", true],
    ["Ведьмак 3", "ведьмак3", true],
    ["Witcher 3", "The Witcher 3: Wild Hunt", true],
    ["Dota 2", "Counter-Strike 2", false],
    ["", "Dota 2", false],
    ["!!!", "Dota 2", false],
  ])("lookup %j for title %j matches: %s", (lookup, title, expected) => {
    expect(gameNamesMatch(lookup, title)).toBe(expected);
  });

  it("keeps Latin, digits and Cyrillic only", () => {
    expect(normaliseGameName("  Baldur's Gate 3 — ЁЛКА ")).toBe("baldursgate3ёлка");
  });

  it.each([
    [{ name: "Dota 2", cover_url: "https://cdn.example/dota.jpg" }, "https://cdn.example/dota.jpg"],
    [{ name: " dota2 ", cover_url: "http://cdn.example/d.png" }, "http://cdn.example/d.png"],
    [{ name: "", cover_url: "https://cdn.example/dota.jpg" }, null],
    [{ cover_url: "https://cdn.example/dota.jpg" }, null],
    [{ name: "Dota 2", cover_url: null }, null],
    [{ name: "Dota 2", cover_url: "javascript:alert(1)" }, null],
    [{ name: "Portal 2", cover_url: "https://cdn.example/p.jpg" }, null],
    ["Dota 2", null],
    [null, null],
  ])("answer %j gives cover %j", (answer, cover) => {
    expect(acceptedCover(answer, "Dota 2")).toBe(cover);
  });
});

/** Timers run by hand: `tick` fires every interval once. */
function manualTimers() {
  const intervals = new Map<number, { fn: () => void; ms: number }>();
  let next = 1;
  const timers: Timers = {
    setTimeout: () => 0 as never,
    clearTimeout: () => undefined,
    setInterval: (fn, ms) => {
      intervals.set(next, { fn, ms });
      return next++ as never;
    },
    clearInterval: (id) => void intervals.delete(id as unknown as number),
  };
  return { timers, intervals, tick: () => [...intervals.values()].forEach((i) => i.fn()) };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

function detection(patch: Partial<DetectionDeps> = {}, stored: Record<string, string> = {}) {
  const clock = manualTimers();
  const storage = new MemoryStorage(stored);
  const listProcesses = vi.fn(() => Promise.resolve<unknown>(["bash", "dota2.exe"]));
  const lookup = vi.fn(() =>
    Promise.resolve<unknown>({ name: "Dota 2", cover_url: "https://cdn.example/d.jpg" }),
  );
  const d = createGameDetection({
    insideHost: () => true,
    listProcesses,
    lookup,
    timers: clock.timers,
    storage,
    ...patch,
  });
  return { d, clock, storage, listProcesses, lookup };
}

describe("the detection loop", () => {
  it("polls at once and every 15 s, with a lookup on every poll", async () => {
    const t = detection();
    t.d.start();
    await flush();
    expect(t.d.store.getState()).toMatchObject({
      game: "Dota 2",
      cover: "https://cdn.example/d.jpg",
    });
    expect([...t.clock.intervals.values()].map((i) => i.ms)).toEqual([POLL_MS]);
    t.listProcesses.mockResolvedValueOnce(["bash"]);
    t.clock.tick();
    await flush();
    expect(t.d.store.getState()).toMatchObject({ game: null, cover: null });
    t.clock.tick();
    await flush();
    expect(t.listProcesses).toHaveBeenCalledTimes(3);
    expect(t.lookup.mock.calls).toEqual([["Dota 2"], ["Dota 2"]]);
  });

  it("keeps the title without a cover when the lookup fails, and counts a failed listing as no game", async () => {
    const t = detection({ lookup: () => Promise.reject(new Error("HTTP 500")) });
    t.d.start();
    await flush();
    expect(t.d.store.getState()).toMatchObject({ game: "Dota 2", cover: null });
    t.listProcesses.mockRejectedValueOnce(new Error("no host"));
    t.clock.tick();
    await flush();
    expect(t.d.store.getState().game).toBeNull();
  });

  it("switched off: clears the game at once, stores the switch and drops a poll still running", async () => {
    let answer: (names: unknown) => void = () => undefined;
    const t = detection();
    t.d.start();
    await flush();
    expect(t.d.store.getState().game).toBe("Dota 2");

    t.listProcesses.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    t.clock.tick();
    t.d.setEnabled(false);
    expect(t.d.store.getState()).toMatchObject({ enabled: false, game: null, cover: null });
    expect(t.storage.getItem(KEYS.gameAutodetect)).toBe("false");
    expect(t.clock.intervals.size).toBe(0);
    answer(["cs2.exe"]);
    await flush();
    expect(t.d.store.getState().game).toBeNull();
  });

  it("never polls outside the host or when stored off", async () => {
    for (const t of [
      detection({ insideHost: () => false }),
      detection({}, { [KEYS.gameAutodetect]: "false" }),
    ]) {
      t.d.start();
      await flush();
      expect(t.listProcesses).not.toHaveBeenCalled();
      expect(t.d.store.getState().game).toBeNull();
    }
  });

  it("keeps the newer answer when an older poll answers late", async () => {
    const answers: ((names: unknown) => void)[] = [];
    const t = detection({ listProcesses: () => new Promise((resolve) => answers.push(resolve)) });
    t.d.start();
    t.clock.tick();
    answers[1](["cs2.exe"]);
    await flush();
    answers[0](["dota2.exe"]);
    await flush();
    expect(t.d.store.getState().game).toBe("Counter-Strike 2");
  });
});
