import { describe, expect, it, vi } from "vitest";
import { createLocalStore } from "../state/localStore";
import { handleRealtimeText, type RealtimeEffects } from "../state/realtime/handler";
import { pluggedEffects } from "../state/realtime/effects";
import { KEYS } from "../state/keys";
import { createClientStore } from "../state/store";
import { MemoryStorage } from "../test/memoryStorage";
import { accountLines } from "./accountLines";
import { activityMap, activityOf, plugActivityMap } from "./activityMap";
import { clearActivityOnce } from "./cleanup";
import type { OwnActivity } from "./ownActivity";
import { startPresencePublishing } from "./publish";

const session = (accessToken: string) => ({ accessToken, refreshToken: "r" });

function publishing(stored: Record<string, string> = {}) {
  const store = createClientStore({
    persistent: new MemoryStorage(stored),
    perWindow: new MemoryStorage(),
  });
  const own = createLocalStore<OwnActivity>({
    game: null,
    gameCover: null,
    streaming: false,
    camera: false,
  });
  const updatePresence = vi.fn((_token: string, _body: unknown) => Promise.resolve());
  const stop = startPresencePublishing({ store, own, updatePresence });
  return { store, own, updatePresence, stop };
}

describe("publishing the own presence", () => {
  it("sends nothing without a token, then once per change of each input", () => {
    const t = publishing();
    t.store.getState().setPresenceStatus("idle");
    t.own.setState({ game: "Doom" });
    expect(t.updatePresence).not.toHaveBeenCalled();

    t.store.getState().setSession(session("a1"));
    expect(t.updatePresence.mock.calls).toEqual([
      ["a1", { activity_name: "Doom", streaming: false, status: "idle" }],
    ]);

    // Each change: one request with the new inputs.
    t.store.getState().setPresenceStatus("offline");
    t.own.setState({ streaming: true });
    t.own.setState({ game: null });
    t.store.getState().setSession(session("a2"));
    expect(t.updatePresence.mock.calls.slice(1)).toEqual([
      ["a1", { activity_name: "Doom", streaming: false, status: "offline" }],
      ["a1", { activity_name: "Doom", streaming: true, status: "offline" }],
      ["a1", { activity_name: null, streaming: true, status: "offline" }],
      ["a2", { activity_name: null, streaming: true, status: "offline" }],
    ]);
  });

  it("ignores what is not published and repeats of the same value", () => {
    const t = publishing();
    t.store.getState().setSession(session("a1"));
    t.updatePresence.mockClear();
    t.store.getState().setCustomStatus("на связи");
    t.store.getState().setActivityText("Шахматы");
    t.store.getState().setPresenceStatus("online");
    t.own.setState({ camera: true });
    t.store.getState().setNotice("что-то");
    expect(t.updatePresence).not.toHaveBeenCalled();
  });

  it("first start publishes online, not streaming, no game; a stored status is sent as it is", () => {
    const first = publishing();
    first.store.getState().setSession(session("t"));
    expect(first.updatePresence).toHaveBeenCalledWith("t", {
      activity_name: null,
      streaming: false,
      status: "online",
    });
    const later = publishing({
      [KEYS.presenceStatus]: "dnd",
      [KEYS.session]: JSON.stringify(session("s")),
    });
    expect(later.updatePresence).toHaveBeenCalledWith("s", {
      activity_name: null,
      streaming: false,
      status: "dnd",
    });
  });

  it("a failed publication is not retried until the next change, and signing out stops it", async () => {
    const t = publishing();
    t.updatePresence.mockImplementation(() => Promise.reject(new Error("HTTP 500")));
    t.store.getState().setSession(session("a"));
    await Promise.resolve();
    expect(t.updatePresence).toHaveBeenCalledTimes(1);
    t.store.getState().clearAccount();
    t.own.setState({ streaming: true });
    expect(t.updatePresence).toHaveBeenCalledTimes(1);
    t.stop();
    t.store.getState().setSession(session("b"));
    expect(t.updatePresence).toHaveBeenCalledTimes(1);
  });
});

describe("account bar lines", () => {
  const none = { streaming: false, camera: false, customStatus: "", game: null };
  it.each([
    ["nothing", none, []],
    ["blank custom status", { ...none, customStatus: "   " }, []],
    ["custom status", { ...none, customStatus: "Обедаю" }, [["custom", "Обедаю", "Обедаю"]]],
    [
      "camera wins over the custom status",
      { ...none, camera: true, customStatus: "Обедаю" },
      [["camera", "Камера включена", "Камера включена"]],
    ],
    [
      "screen share wins over camera and custom status",
      { ...none, streaming: true, camera: true, customStatus: "Обедаю" },
      [["screen", "Показ экрана", "Вы транслируете экран"]],
    ],
    [
      "the game comes after whatever comes first",
      { ...none, customStatus: "Обедаю", game: "Doom" },
      [
        ["custom", "Обедаю", "Обедаю"],
        ["game", "Играет Doom", "Играет Doom"],
      ],
    ],
    ["game alone", { ...none, game: "Doom" }, [["game", "Играет Doom", "Играет Doom"]]],
  ])("%s", (_name, inputs, expected) => {
    expect(accountLines(inputs).map((l) => [l.kind, l.text, l.title])).toEqual(expected);
  });
});

describe("one-time activity clean-up", () => {
  it("clears the activity text once per machine", () => {
    const storage = new MemoryStorage();
    const clear = vi.fn();
    clearActivityOnce(storage, clear);
    clearActivityOnce(storage, clear);
    expect(clear).toHaveBeenCalledTimes(1);
    expect(storage.getItem(KEYS.activityAutoclear)).toBe("1");
  });

  it("runs again when the key holds anything but 1", () => {
    const storage = new MemoryStorage({ [KEYS.activityAutoclear]: "true" });
    const clear = vi.fn();
    clearActivityOnce(storage, clear);
    expect(clear).toHaveBeenCalledTimes(1);
  });
});

describe("presence maps from event sequences", () => {
  const send = (op: string, d: object, effects: RealtimeEffects) =>
    handleRealtimeText(
      JSON.stringify({ op, d }),
      {
        activeChannelId: () => null,
        userId: () => "me",
        upsertMessage: () => true,
        updateMessage: () => undefined,
        removeMessage: () => undefined,
      },
      effects,
    );

  it("the activity map follows presence.update only, and the own entry comes from the own state", () => {
    const unplug = plugActivityMap();
    let presence = {};
    const effects: RealtimeEffects = {
      updatePins: () => undefined,
      updatePresence: (change) => (presence = change(presence)),
      now: () => 0,
      ...pluggedEffects,
    };
    try {
      send("presence.update", { user_id: "a", activity_name: "Doom", streaming: false }, effects);
      send(
        "presence.update",
        { user_id: "b", activity_name: null, streaming: true, status: "dnd" },
        effects,
      );
      send("presence.online", { user_id: "a", online: false }, effects);
      send(
        "presence.update",
        { user_id: "a", activity_name: null, streaming: false, status: "offline" },
        effects,
      );
      send("presence.online", { user_id: "b", online: true }, effects);
      const map = activityMap.getState().map;
      expect(map).toEqual({
        a: { activityName: null, streaming: false },
        b: { activityName: null, streaming: true },
      });
      expect(presence).toEqual({ b: "dnd" });
      const own = { game: "Quake", streaming: true };
      expect(activityOf(map, "me", "me", own)).toEqual({ activityName: "Quake", streaming: true });
      expect(activityOf(map, "b", "me", own)).toEqual({ activityName: null, streaming: true });
      expect(activityOf(map, "c", "me", own)).toBeUndefined();
    } finally {
      unplug();
      activityMap.setState({ map: {} });
    }
  });
});
