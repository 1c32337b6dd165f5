import { describe, expect, it, vi } from "vitest";
import { DEFAULT_VOICE_PREFS } from "../../state/settings";
import { audioDeviceLists, deviceLabel, watchAudioDevices } from "./devices";
import { levelOf, micTestConstraints, startMicTest } from "./micTest";
import { deriveProfile, profileChange, shownProfile } from "./profile";
import {
  device,
  fakeMediaDevices,
  fakeMicTestEnv,
  frameWithPeak,
  deferred,
  fakeStream,
} from "./media.fixture";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("microphone level", () => {
  it.each([
    ["silence", new Array(256).fill(128), 0],
    ["full scale downwards", frameWithPeak(128, -1), 100],
    ["full scale upwards", frameWithPeak(127), 100],
    ["a quarter of full scale", frameWithPeak(32), 35],
    ["a quarter downwards", frameWithPeak(32, -1), 35],
    ["a swing of one", frameWithPeak(1), 1],
    ["just under the cap (91 → 99.5)", frameWithPeak(91), 100],
    ["90 → 98.4", frameWithPeak(90), 98],
  ])("%s", (_name, samples, level) => {
    expect(levelOf(samples)).toBe(level);
  });
});

describe("input profile", () => {
  const flags = (n: boolean, e: boolean, a: boolean) => ({
    noiseSuppression: n,
    echoCancellation: e,
    autoGainControl: a,
  });

  it.each([
    [flags(true, true, true), "isolation"],
    [flags(false, false, false), "studio"],
    [flags(true, false, true), "custom"],
    [flags(false, true, false), "custom"],
    [flags(false, false, true), "custom"],
  ] as const)("%o derives %s", (prefs, profile) => {
    expect(deriveProfile(prefs)).toBe(profile);
  });

  it("each choice changes the flags it names and leaves the rest", () => {
    const studio = { ...DEFAULT_VOICE_PREFS, ...profileChange("studio") };
    expect(deriveProfile(studio)).toBe("studio");
    const custom = { ...studio, ...profileChange("custom") };
    expect(custom).toMatchObject(flags(true, false, false));
    expect(deriveProfile(custom)).toBe("custom");
    expect(profileChange("custom")).toEqual({ noiseSuppression: true });
    expect(deriveProfile({ ...custom, ...profileChange("isolation") })).toBe("isolation");
  });

  it("custom chosen with every flag on shows as custom; the flags still decide the rest", () => {
    expect(shownProfile(flags(true, true, true), false)).toBe("isolation");
    expect(shownProfile(flags(true, true, true), true)).toBe("custom");
    expect(shownProfile(flags(false, false, false), true)).toBe("studio");
    expect(shownProfile(flags(true, false, true), true)).toBe("custom");
  });
});

describe("device listing", () => {
  it.each([
    ["audioinput", "Встроенный микрофон", "abcdef123", "Встроенный микрофон"],
    ["audioinput", "", "abcdef123", "Микрофон abcdef"],
    ["audiooutput", "", "9f8e7d6c5b", "Динамик 9f8e7d"],
    ["audioinput", "", "ab1", "Микрофон ab1"],
  ] as const)("a %s labelled %j with id %j shows as %j", (kind, label, id, shown) => {
    expect(deviceLabel(kind, { deviceId: id, label })).toBe(shown);
  });

  it("splits inputs and outputs in the environment's order, skipping cameras and id-less placeholders", () => {
    const lists = audioDeviceLists([
      device("audioinput", ""),
      device("audiooutput", "o1", "Колонки"),
      device("audioinput", "i1", "USB"),
      device("videoinput", "v1", "Камера"),
      device("audioinput", "i2"),
    ]);
    expect(lists).toEqual({
      inputs: [
        { id: "i1", label: "USB" },
        { id: "i2", label: "Микрофон i2" },
      ],
      outputs: [{ id: "o1", label: "Колонки" }],
    });
  });

  it("asks for the microphone once, stops its tracks, then lists", async () => {
    const fake = fakeMediaDevices([device("audioinput", "i1", "USB")]);
    const onLists = vi.fn();
    const stop = watchAudioDevices(fake.media, { onLists, onDenied: vi.fn() });
    await settle();
    expect(fake.media.getUserMedia).toHaveBeenCalledTimes(1);
    expect(fake.media.getUserMedia).toHaveBeenCalledWith({ audio: true });
    expect(fake.granted[0].stop).toHaveBeenCalledTimes(2);
    expect(onLists).toHaveBeenLastCalledWith({ inputs: [{ id: "i1", label: "USB" }], outputs: [] });
    stop();
  });

  it("a refused microphone reports the refusal and lists nothing, yet follows device changes", async () => {
    const fake = fakeMediaDevices([device("audioinput", "i1")], { refuse: true });
    const onLists = vi.fn();
    const onDenied = vi.fn();
    const stop = watchAudioDevices(fake.media, { onLists, onDenied });
    await settle();
    expect(onDenied).toHaveBeenCalledTimes(1);
    expect(onLists).not.toHaveBeenCalled();
    fake.change([device("audioinput", "i2")]);
    await settle();
    expect(onLists).toHaveBeenCalledTimes(1);
    stop();
  });

  it("without media devices at all, the microphone counts as refused", () => {
    const onDenied = vi.fn();
    watchAudioDevices(undefined, { onLists: vi.fn(), onDenied })();
    expect(onDenied).toHaveBeenCalledTimes(1);
  });

  it("relists on a device change: an unplugged microphone leaves the list", async () => {
    const usb = device("audioinput", "usb", "USB");
    const fake = fakeMediaDevices([device("audioinput", "in", "Встроенный"), usb]);
    const onLists = vi.fn();
    const stop = watchAudioDevices(fake.media, { onLists, onDenied: vi.fn() });
    await settle();
    expect(onLists.mock.lastCall?.[0].inputs).toHaveLength(2);
    fake.change([device("audioinput", "in", "Встроенный")]);
    await settle();
    expect(onLists.mock.lastCall?.[0].inputs).toEqual([{ id: "in", label: "Встроенный" }]);
    stop();
  });

  it("drops what arrives after closing, and an older listing that answers last", async () => {
    const fake = fakeMediaDevices([device("audioinput", "a")]);
    const onLists = vi.fn();
    const stop = watchAudioDevices(fake.media, { onLists, onDenied: vi.fn() });
    await settle();
    fake.hold();
    fake.change([device("audioinput", "b")]);
    fake.change([device("audioinput", "c")]);
    const [older, newer] = fake.listings;
    newer.resolve([device("audioinput", "c")]);
    await settle();
    older.resolve([device("audioinput", "b")]);
    await settle();
    expect(onLists.mock.lastCall?.[0].inputs).toEqual([{ id: "c", label: "Микрофон c" }]);

    const calls = onLists.mock.calls.length;
    fake.change([device("audioinput", "d")]);
    stop();
    fake.listings[2].resolve([device("audioinput", "d")]);
    await settle();
    expect(onLists).toHaveBeenCalledTimes(calls);
    expect(fake.listeners.size).toBe(0);
  });

  it("a failed listing keeps the lists and says nothing", async () => {
    const fake = fakeMediaDevices([device("audioinput", "a")]);
    const onLists = vi.fn();
    const onDenied = vi.fn();
    const stop = watchAudioDevices(fake.media, { onLists, onDenied });
    await settle();
    fake.hold();
    fake.change([]);
    fake.listings[0].reject(new Error("gone"));
    await settle();
    expect(onLists).toHaveBeenCalledTimes(1);
    expect(onDenied).not.toHaveBeenCalled();
    stop();
  });

  it("access granted after closing lists nothing", async () => {
    const fake = fakeMediaDevices([device("audioinput", "a")]);
    const onLists = vi.fn();
    watchAudioDevices(fake.media, { onLists, onDenied: vi.fn() })();
    await settle();
    expect(fake.granted[0].stop).toHaveBeenCalled();
    expect(onLists).not.toHaveBeenCalled();
  });
});

describe("microphone test", () => {
  it("captures exactly the chosen microphone, or the default one", () => {
    expect(micTestConstraints("usb-1")).toEqual({ audio: { deviceId: { exact: "usb-1" } } });
    expect(micTestConstraints(undefined)).toEqual({ audio: true });
  });

  it("feeds an FFT-512 analyser and reports a level of 256 samples per display frame", async () => {
    const { env, audio, frames, devices } = fakeMicTestEnv();
    const onLevel = vi.fn();
    const stop = startMicTest(env, "usb-1", { onLevel, onDenied: vi.fn() });
    await settle();
    expect(devices.media.getUserMedia).toHaveBeenCalledWith({
      audio: { deviceId: { exact: "usb-1" } },
    });
    expect(audio.analyser.fftSize).toBe(512);
    expect(audio.connected).toEqual([audio.analyser]);
    audio.play([frameWithPeak(32), frameWithPeak(128, -1), new Array(512).fill(128)]);
    frames.next();
    frames.next();
    frames.next();
    expect(onLevel.mock.calls.map(([level]) => level)).toEqual([35, 100, 0]);
    expect(audio.analyser.read).toEqual([256, 256, 256]);
    expect(frames.pending).toBe(true);
    stop();
  });

  it("stopping cancels the frames, stops the tracks and closes the context", async () => {
    const { env, audio, frames, devices } = fakeMicTestEnv();
    const onLevel = vi.fn();
    const stop = startMicTest(env, undefined, { onLevel, onDenied: vi.fn() });
    await settle();
    stop();
    expect(frames.pending).toBe(false);
    expect(audio.context.close).toHaveBeenCalledTimes(1);
    expect(devices.granted[0].stop).toHaveBeenCalledTimes(2);
    stop();
    expect(audio.context.close).toHaveBeenCalledTimes(1);
  });

  it("a capture granted after the stop is released at once, without a context", async () => {
    const { env, audio, frames } = fakeMicTestEnv();
    const capture = deferred<MediaStream>();
    env.getUserMedia = () => capture.promise;
    const createContext = vi.spyOn(env, "createAudioContext");
    const stop = startMicTest(env, undefined, { onLevel: vi.fn(), onDenied: vi.fn() });
    stop();
    const late = fakeStream();
    capture.resolve(late.stream);
    await settle();
    expect(late.stop).toHaveBeenCalledTimes(2);
    expect(createContext).not.toHaveBeenCalled();
    expect(frames.pending).toBe(false);
    expect(audio.context.close).not.toHaveBeenCalled();
  });

  it("a refused capture reports it and starts nothing", async () => {
    const { env, frames } = fakeMicTestEnv(fakeMediaDevices([], { refuse: true }));
    const onDenied = vi.fn();
    startMicTest(env, "usb-1", { onLevel: vi.fn(), onDenied });
    await settle();
    expect(onDenied).toHaveBeenCalledTimes(1);
    expect(frames.pending).toBe(false);
  });
});
