import { describe, expect, it } from "vitest";
import { VoiceSessionManager } from "../manager";
import { fakeRooms } from "../room.fixture";
import type { CaptureTarget, ScreenShareOptions } from "../types";
import { createScreenShare, readSources, type CaptureSource, type ShareDeps } from "./share";

const OPTIONS: ScreenShareOptions = { quality: "720p", fps: 60, audio: false };
const WINDOWS_UA = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120";
const LINUX_UA = "Mozilla/5.0 (X11; Linux x86_64) QtWebEngine/6.4.2 Chrome/102";

const source = (over: Partial<CaptureSource>): CaptureSource => ({
  id: 1,
  kind: "screen",
  title: "Экран 1",
  app_name: "",
  thumbnail: null,
  is_primary: false,
  ...over,
});

const SOURCES = [
  source({ id: 11, title: "Экран 1" }),
  source({ id: 12, title: "Экран 2", is_primary: true }),
  source({ id: 501, kind: "window", title: "Заметки", app_name: "Блокнот" }),
];

/** A host and a media session that write down every call in order. */
function setup(
  over: {
    userAgent?: string;
    insideHost?: boolean;
    list?: () => Promise<unknown>;
    mark?: () => Promise<unknown>;
    start?: () => Promise<void>;
  } = {},
) {
  const calls: string[] = [];
  const started: (CaptureTarget | undefined)[] = [];
  const deps: ShareDeps = {
    userAgent: () => over.userAgent ?? WINDOWS_UA,
    insideHost: () => over.insideHost ?? true,
    invoke: (command, args) => {
      calls.push(args?.id === undefined ? command : `${command} ${String(args.id)}`);
      if (command === "list_capture_sources") return (over.list ?? (async () => SOURCES))();
      if (command === "mark_capture_window") return (over.mark ?? (async () => true))();
      return Promise.resolve(true);
    },
    manager: () => ({
      startScreenShare: async (options, target) => {
        expect(options).toEqual(OPTIONS);
        calls.push(`start ${target?.kind ?? "any"}`);
        started.push(target);
        await over.start?.();
      },
      stopScreenShare: async () => void calls.push("stop"),
      setCameraEnabled: async (on) => void calls.push(`camera ${on}`),
    }),
    options: () => OPTIONS,
  };
  const share = createScreenShare(deps);
  const picker = () => share.store.getState().picker!;
  return { share, calls, started, picker };
}

describe("which way a share is chosen", () => {
  it.each([
    ["the host on Windows opens the picker", WINDOWS_UA, true, "picker", []],
    ["the host elsewhere asks about the whole screen", LINUX_UA, true, "confirm", []],
    ["a browser uses its own chooser", LINUX_UA, false, "none", ["start any"]],
    ["a browser on Windows uses its own chooser too", WINDOWS_UA, false, "none", ["start any"]],
  ])("%s", async (_name, userAgent, insideHost, shown, calls) => {
    const t = setup({ userAgent, insideHost });
    await t.share.toggleScreen(true);
    const { picker, confirming } = t.share.store.getState();
    expect(picker !== null ? "picker" : confirming ? "confirm" : "none").toBe(shown);
    expect(t.calls.filter((c) => c !== "list_capture_sources")).toEqual(calls);
  });

  it("stopping waits for the session and opens nothing", async () => {
    const t = setup();
    await t.share.toggleScreen(false);
    expect(t.calls).toEqual(["stop"]);
    expect(t.share.store.getState().picker).toBeNull();
  });

  it("the whole-screen question: no starts nothing, yes shares the screen once", async () => {
    const t = setup({ userAgent: LINUX_UA });
    await t.share.toggleScreen(true);
    await t.share.answerWholeScreen(false);
    expect(t.calls).toEqual([]);
    expect(t.share.store.getState().confirming).toBe(false);

    await t.share.toggleScreen(true);
    await t.share.answerWholeScreen(true);
    // A second answer (a double press) starts nothing more.
    await t.share.answerWholeScreen(true);
    expect(t.calls).toEqual(["start screen"]);
  });

  it("the end of the call closes an open picker or question", async () => {
    const t = setup();
    await t.share.toggleScreen(true);
    t.share.dismiss();
    expect(t.share.store.getState()).toEqual({ picker: null, confirming: false });
    const linux = setup({ userAgent: LINUX_UA });
    await linux.share.toggleScreen(true);
    linux.share.dismiss();
    await linux.share.answerWholeScreen(true);
    expect(linux.calls).toEqual([]);
  });

  it("the camera buttons go straight to the session", async () => {
    const t = setup();
    await t.share.toggleCamera(true);
    await t.share.toggleCamera(false);
    expect(t.calls).toEqual(["camera true", "camera false"]);
  });
});

describe("the share picker", () => {
  it("preselects the primary screen, and starting at once shares that screen", async () => {
    const t = setup();
    await t.share.toggleScreen(true);
    expect(t.picker()).toMatchObject({ loading: false, selected: "screen:12", tab: "screen" });
    await t.share.startPicked();
    expect(t.share.store.getState().picker).toBeNull();
    expect(t.calls).toEqual(["list_capture_sources", "start screen"]);
    expect(t.started).toEqual([{ kind: "screen" }]);
  });

  it("refuses a secondary screen, keeps the choice across tabs and a refresh", async () => {
    const t = setup();
    await t.share.toggleScreen(true);
    t.share.select(SOURCES[0]);
    expect(t.picker().selected).toBe("screen:12");
    t.share.showTab("window");
    t.share.select(SOURCES[2]);
    t.share.showTab("screen");
    await t.share.refresh();
    expect(t.picker()).toMatchObject({ selected: "window:501", tab: "screen" });
  });

  it("a choice that left the list falls back to the primary screen", async () => {
    let answer: CaptureSource[] = SOURCES;
    const t = setup({ list: async () => answer });
    await t.share.toggleScreen(true);
    t.share.select(SOURCES[2]);
    answer = SOURCES.slice(0, 2);
    await t.share.refresh();
    expect(t.picker().selected).toBe("screen:12");
  });

  it.each([
    ["the host's message", new Error("окно не отвечает"), "окно не отвечает"],
    ["its own text without one", new Error(""), "Не удалось получить список источников"],
    ["its own text for a thrown non-error", "boom", "Не удалось получить список источников"],
  ])("a failed list shows %s and stays open", async (_name, failure, text) => {
    const t = setup({ list: () => Promise.reject(failure) });
    await t.share.toggleScreen(true);
    expect(t.picker()).toMatchObject({ loading: false, sources: [], error: text });
  });

  it("a refresh clears the list and the error while it asks, and retries", async () => {
    let fail = true;
    let release = () => {};
    const t = setup({
      list: () =>
        fail
          ? Promise.reject(new Error("нет"))
          : new Promise((done) => (release = () => done(SOURCES))),
    });
    await t.share.toggleScreen(true);
    fail = false;
    const refreshed = t.share.refresh();
    expect(t.picker()).toMatchObject({ loading: true, sources: [], error: null });
    release();
    await refreshed;
    expect(t.picker()).toMatchObject({ loading: false, error: null, selected: "screen:12" });
    expect(t.picker().sources).toHaveLength(3);
  });

  it("an answer that comes after a newer request, or after closing, is dropped", async () => {
    const answers: ((list: CaptureSource[]) => void)[] = [];
    const t = setup({ list: () => new Promise((done) => answers.push(done)) });
    const first = t.share.toggleScreen(true);
    const second = t.share.refresh();
    answers[1]([SOURCES[2]]);
    answers[0](SOURCES);
    await Promise.all([first, second]);
    expect(t.picker().sources.map((s) => s.id)).toEqual([501]);

    const third = t.share.refresh();
    t.share.closePicker();
    answers[2](SOURCES);
    await third;
    expect(t.share.store.getState().picker).toBeNull();
  });

  it("nothing starts without a selection (no primary screen in the list)", async () => {
    const t = setup({ list: async () => [SOURCES[0]] });
    await t.share.toggleScreen(true);
    await t.share.startPicked();
    expect(t.calls).toEqual(["list_capture_sources"]);
    expect(t.share.store.getState().picker).not.toBeNull();
  });
});

describe("sharing a window", () => {
  /**
   * The picker in front of a real media session in a fake room, whose capture request
   * answers as `capture` says; every host call and the capture request are written down.
   */
  async function shareWindow(
    capture: () => Promise<MediaStream>,
    mark: () => Promise<unknown> = async () => true,
  ) {
    const calls: string[] = [];
    const errors: string[] = [];
    const requests: Record<string, unknown>[] = [];
    const rooms = fakeRooms();
    const manager = new VoiceSessionManager(
      { onState: () => {}, onError: (text) => errors.push(text) },
      {
        createRoom: rooms.createRoom,
        document,
        getDisplayMedia: (request) => {
          calls.push("capture");
          requests.push(request as Record<string, unknown>);
          return capture();
        },
      },
    );
    await manager.connect("ws://media", "token", false);
    const share = createScreenShare({
      userAgent: () => WINDOWS_UA,
      insideHost: () => true,
      invoke: async (command, args) => {
        calls.push(`${command}${args?.id === undefined ? "" : ` ${String(args.id)}`}`);
        if (command === "list_capture_sources") return SOURCES;
        if (command === "mark_capture_window") return mark();
        return true;
      },
      manager: () => manager,
      options: () => OPTIONS,
    });
    await share.toggleScreen(true);
    share.select(SOURCES[2]);
    await share.startPicked();
    const published = rooms.last().localParticipant.published.map((p) => p.name);
    return { calls: calls.slice(1), errors, requests, published };
  }

  const screenStream = () => {
    const video = { kind: "video", contentHint: "", addEventListener() {}, stop() {} };
    return {
      getVideoTracks: () => [video],
      getAudioTracks: () => [],
      getTracks: () => [video],
    } as unknown as MediaStream;
  };
  const IN_ORDER = ["mark_capture_window 501", "capture", "unmark_capture_window 501"];

  it("marks, captures a window (never a whole screen), publishes, then unmarks", async () => {
    const run = await shareWindow(async () => screenStream());
    expect(run.calls).toEqual(IN_ORDER);
    expect(run.requests[0]).toMatchObject({ monitorTypeSurfaces: "exclude", audio: false });
    expect(run.published).toEqual(["screen"]);
  });

  it.each([
    ["cancelled, silently", new DOMException("Permission denied", "NotAllowedError"), []],
    [
      "failed, with the text",
      new Error("нет источника"),
      ["Стрим экрана не удался: нет источника"],
    ],
  ])("unmarks after a capture that was %s", async (_name, failure, errors) => {
    const run = await shareWindow(() => Promise.reject(failure));
    expect(run.calls).toEqual(IN_ORDER);
    expect(run.errors).toEqual(errors);
    expect(run.published).toEqual([]);
  });

  it.each([
    ["answers false", () => Promise.resolve(false)],
    ["fails", () => Promise.reject(new Error("нет окна"))],
  ])(
    "still shares when marking %s, with screens excluded, and unmarks nothing",
    async (_n, mark) => {
      const run = await shareWindow(async () => screenStream(), mark);
      expect(run.calls).toEqual(["mark_capture_window 501", "capture"]);
      expect(run.requests[0]).toMatchObject({ monitorTypeSurfaces: "exclude" });
      expect(run.published).toEqual(["screen"]);
    },
  );

  it("unmarks even when the session itself throws", async () => {
    const t = setup({ start: () => Promise.reject(new Error("сломалось")) });
    await t.share.toggleScreen(true);
    t.share.select(SOURCES[2]);
    await expect(t.share.startPicked()).rejects.toThrow("сломалось");
    expect(t.calls.slice(1)).toEqual([
      "mark_capture_window 501",
      "start window",
      "unmark_capture_window 501",
    ]);
  });
});

describe("the host's source list", () => {
  it("keeps well-formed entries and inline images only", () => {
    const answer = [
      {
        id: 1,
        kind: "screen",
        title: "Весь экран",
        app_name: "",
        thumbnail: "data:image/jpeg;base64,AA",
        is_primary: true,
      },
      {
        id: 2,
        kind: "window",
        title: "Окно",
        app_name: "Редактор",
        thumbnail: "javascript:alert(1)",
        is_primary: false,
      },
      { id: -3, kind: "window", title: "отрицательный" },
      { id: "4", kind: "window", title: "текстовый id" },
      { id: 5, kind: "tab", title: "чужой вид" },
      null,
    ];
    expect(readSources(answer)).toEqual([
      source({
        id: 1,
        title: "Весь экран",
        thumbnail: "data:image/jpeg;base64,AA",
        is_primary: true,
      }),
      source({ id: 2, kind: "window", title: "Окно", app_name: "Редактор" }),
    ]);
    expect(readSources({ not: "a list" })).toEqual([]);
  });
});
