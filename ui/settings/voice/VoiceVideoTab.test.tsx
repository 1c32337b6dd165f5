import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { DEFAULT_VOICE_PREFS, type VoicePrefs } from "../../state/settings";
import { startMicTest } from "./micTest";
import { device, fakeMediaDevices, fakeMicTestEnv, frameWithPeak } from "./media.fixture";
import {
  NO_MIC_ACCESS,
  VoiceVideoTab,
  type InputMode,
  type PttKeys,
  type ShareDefaults,
  type VoiceSettingsEnv,
} from "./VoiceVideoTab";

const QUALITIES = ["auto", "480p", "720p", "1080p", "1440p"] as const;

/** The next key press on the window, Escape as null; names are the codes themselves. */
const windowKeys: PttKeys = {
  capture: (done) => {
    const press = (event: KeyboardEvent) => {
      window.removeEventListener("keydown", press);
      done(event.code === "Escape" ? null : event.code);
    };
    window.addEventListener("keydown", press);
    return () => window.removeEventListener("keydown", press);
  },
  label: (code) => (code ? `[${code}]` : "Назначить"),
};

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

const DEVICES = [
  device("audioinput", "default", "По умолчанию — Встроенный"),
  device("audioinput", "usb-mic-1", "USB Микрофон"),
  device("audioinput", "a1b2c3d4e5"),
  device("audiooutput", "speakers", "Колонки"),
  device("audiooutput", "hd"),
];

/** The tab with its values held like the voice store holds them, every change recorded. */
function setup({
  prefs = { ...DEFAULT_VOICE_PREFS } as VoicePrefs,
  screenShare = { quality: "auto", fps: 30, audio: true } as ShareDefaults,
  refuse = false,
  devices = DEVICES,
} = {}) {
  const media = fakeMediaDevices(devices, { refuse });
  const mic = fakeMicTestEnv(media);
  const env: VoiceSettingsEnv = {
    devices: media.media,
    micTest: (deviceId, report) => startMicTest(mic.env, deviceId, report),
  };
  const changes = {
    prefs: vi.fn(),
    volume: vi.fn(),
    mode: vi.fn(),
    key: vi.fn(),
    sensitivity: vi.fn(),
    screen: vi.fn(),
  };
  function Harness() {
    const [p, setPrefs] = useState(prefs);
    const [volume, setVolume] = useState(80);
    const [mode, setMode] = useState<InputMode>("vad");
    const [key, setKey] = useState("");
    const [sensitivity, setSensitivity] = useState(true);
    const [share, setShare] = useState(screenShare);
    return (
      <VoiceVideoTab
        prefs={p}
        onPrefs={(change) => {
          changes.prefs(change);
          setPrefs((now) => ({ ...now, ...change }));
        }}
        volume={volume}
        onVolume={(v) => (changes.volume(v), setVolume(v))}
        inputMode={mode}
        onInputMode={(m) => (changes.mode(m), setMode(m))}
        pttKey={key}
        onPttKey={(k) => (changes.key(k), setKey(k))}
        pttKeys={windowKeys}
        autoSensitivity={sensitivity}
        onAutoSensitivity={(on) => (changes.sensitivity(on), setSensitivity(on))}
        screenShare={share}
        onScreenShare={(change) => (changes.screen(change), setShare((s) => ({ ...s, ...change })))}
        qualities={QUALITIES}
        env={env}
      />
    );
  }
  const view = render(<Harness />);
  return { ...view, media, mic, changes };
}

const radio = (name: string) => screen.getByRole("radio", { name: new RegExp(`^${name}`) });
const checked = (name: string) => (radio(name) as HTMLInputElement).checked;
const boxes = () =>
  ["Шумоподавление", "Подавление эха", "Авто-громкость (AGC)"]
    .filter((name) => screen.queryByRole("checkbox", { name }))
    .map((name) => [name, (screen.getByRole("checkbox", { name }) as HTMLInputElement).checked]);
const selectOptions = (label: string) =>
  within(screen.getByLabelText(label))
    .getAllByRole("option")
    .map((o) => o.textContent);

afterEach(() => vi.restoreAllMocks());

describe("layout", () => {
  it("shows every control in order, the filter hint always", async () => {
    const { container } = setup();
    await settle();
    const text = container.textContent ?? "";
    const order = [
      "Микрофон",
      "Динамик",
      "Громкость динамика 80%",
      "Проверка микрофона",
      "Профиль ввода",
      "Изоляция голоса",
      "Студия",
      "Пользовательский",
      "Изменения фильтров применяются при следующем подключении к голосу.",
      "Автоматически определять чувствительность ввода",
      "Режим ввода",
      "Демонстрация экрана",
      "Качество",
      "Кадры/сек",
      "Транслировать системный звук",
      "Настройки применяются к следующему запуску демонстрации экрана.",
    ];
    const at = order.map((t) => text.indexOf(t));
    expect(at.every((i) => i >= 0)).toBe(true);
    expect([...at].sort((a, b) => a - b)).toEqual(at);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByRole("group", { name: "Режим входа" })).toBeTruthy();
  });
});

describe("input profile", () => {
  it("without stored preferences: voice isolation, no check boxes", () => {
    setup();
    expect(checked("Изоляция голоса")).toBe(true);
    expect(boxes()).toEqual([]);
    expect(
      screen.getByText("Только ваш голос: подавление шума, эха и авто-громкость."),
    ).toBeTruthy();
  });

  it("studio turns every filter off; custom then turns noise suppression on", async () => {
    const { changes } = setup();
    await userEvent.click(radio("Студия"));
    expect(changes.prefs).toHaveBeenLastCalledWith({
      noiseSuppression: false,
      echoCancellation: false,
      autoGainControl: false,
    });
    expect(checked("Студия")).toBe(true);
    expect(boxes()).toEqual([]);
    await userEvent.click(radio("Пользовательский"));
    expect(changes.prefs).toHaveBeenLastCalledWith({ noiseSuppression: true });
    expect(checked("Пользовательский")).toBe(true);
    expect(boxes()).toEqual([
      ["Шумоподавление", true],
      ["Подавление эха", false],
      ["Авто-громкость (AGC)", false],
    ]);
  });

  it("the check boxes keep custom until every filter is off, which is the studio", async () => {
    setup({ prefs: { ...DEFAULT_VOICE_PREFS, echoCancellation: false } });
    expect(checked("Пользовательский")).toBe(true);
    await userEvent.click(screen.getByRole("checkbox", { name: "Авто-громкость (AGC)" }));
    expect(checked("Пользовательский")).toBe(true);
    expect(boxes()).toEqual([
      ["Шумоподавление", true],
      ["Подавление эха", false],
      ["Авто-громкость (AGC)", false],
    ]);
    await userEvent.click(screen.getByRole("checkbox", { name: "Шумоподавление" }));
    expect(checked("Студия")).toBe(true);
    expect(boxes()).toEqual([]);
  });

  it("custom chosen with every filter on stays chosen with its boxes until another choice or reopening", async () => {
    const { changes, unmount } = setup();
    await userEvent.click(radio("Пользовательский"));
    expect(changes.prefs).toHaveBeenLastCalledWith({ noiseSuppression: true });
    expect(checked("Пользовательский")).toBe(true);
    expect(boxes()).toEqual([
      ["Шумоподавление", true],
      ["Подавление эха", true],
      ["Авто-громкость (AGC)", true],
    ]);
    // Turning echo off with the other two on is custom by the flags too.
    await userEvent.click(screen.getByRole("checkbox", { name: "Подавление эха" }));
    expect(checked("Пользовательский")).toBe(true);
    await userEvent.click(screen.getByRole("checkbox", { name: "Подавление эха" }));
    expect(checked("Пользовательский")).toBe(true);
    await userEvent.click(radio("Изоляция голоса"));
    expect(checked("Изоляция голоса")).toBe(true);
    expect(boxes()).toEqual([]);
    await userEvent.click(radio("Пользовательский"));
    unmount();
    setup();
    expect(checked("Изоляция голоса")).toBe(true);
  });
});

describe("devices", () => {
  it("lists inputs and outputs after the default, by label or kind and id", async () => {
    const { media } = setup();
    await settle();
    expect(media.media.getUserMedia).toHaveBeenCalledTimes(1);
    expect(media.granted[0].stop).toHaveBeenCalled();
    expect(selectOptions("Микрофон")).toEqual([
      "По умолчанию",
      "По умолчанию — Встроенный",
      "USB Микрофон",
      "Микрофон a1b2c3",
    ]);
    expect(selectOptions("Динамик")).toEqual(["По умолчанию", "Колонки", "Динамик hd"]);
  });

  it("a choice sets the device id and the default removes it", async () => {
    const { changes } = setup();
    await settle();
    await userEvent.selectOptions(screen.getByLabelText("Микрофон"), "USB Микрофон");
    expect(changes.prefs).toHaveBeenLastCalledWith({ inputDeviceId: "usb-mic-1" });
    await userEvent.selectOptions(screen.getByLabelText("Динамик"), "Колонки");
    expect(changes.prefs).toHaveBeenLastCalledWith({ outputDeviceId: "speakers" });
    await userEvent.selectOptions(screen.getByLabelText("Микрофон"), "По умолчанию");
    expect(changes.prefs).toHaveBeenLastCalledWith({ inputDeviceId: undefined });
  });

  it("an unplugged chosen microphone leaves the list; its id stays shown until chosen again", async () => {
    const { media, changes } = setup({
      prefs: { ...DEFAULT_VOICE_PREFS, inputDeviceId: "usb-mic-1" },
    });
    await settle();
    expect((screen.getByLabelText("Микрофон") as HTMLSelectElement).value).toBe("usb-mic-1");
    act(() => media.change(DEVICES.filter((d) => d.deviceId !== "usb-mic-1")));
    await settle();
    expect(selectOptions("Микрофон")).toEqual([
      "По умолчанию",
      "Микрофон usb-mi",
      "По умолчанию — Встроенный",
      "Микрофон a1b2c3",
    ]);
    expect((screen.getByLabelText("Микрофон") as HTMLSelectElement).value).toBe("usb-mic-1");
    expect(changes.prefs).not.toHaveBeenCalled();
    await userEvent.selectOptions(screen.getByLabelText("Микрофон"), "По умолчанию");
    expect(changes.prefs).toHaveBeenLastCalledWith({ inputDeviceId: undefined });
  });

  it("closing the tab stops following device changes", async () => {
    const { media, unmount } = setup();
    await settle();
    unmount();
    expect(media.listeners.size).toBe(0);
  });

  it("a refused microphone shows the notice, lists nothing, and leaves every control usable", async () => {
    const { changes } = setup({ refuse: true });
    await settle();
    expect(screen.getByRole("alert").textContent).toBe(NO_MIC_ACCESS);
    expect(selectOptions("Микрофон")).toEqual(["По умолчанию"]);
    await userEvent.click(radio("Студия"));
    expect(changes.prefs).toHaveBeenCalledTimes(1);
    fireEvent.change(screen.getByRole("slider"), { target: { value: "35" } });
    expect(changes.volume).toHaveBeenLastCalledWith(35);
    expect(screen.getByText("Громкость динамика 35%")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Проверка микрофона" }));
    await settle();
    expect(screen.getByRole("button", { name: "Проверка микрофона" })).toBeTruthy();
    expect(screen.getAllByRole("alert")).toHaveLength(1);
  });
});

describe("microphone test", () => {
  const meter = () => screen.getByRole("meter", { name: "Уровень микрофона" });
  const fill = () => meter().firstElementChild as HTMLElement;

  it("tests exactly the chosen microphone and draws the level each frame", async () => {
    const { mic } = setup({ prefs: { ...DEFAULT_VOICE_PREFS, inputDeviceId: "usb-mic-1" } });
    await settle();
    await userEvent.click(screen.getByRole("button", { name: "Проверка микрофона" }));
    await settle();
    expect(mic.devices.media.getUserMedia).toHaveBeenLastCalledWith({
      audio: { deviceId: { exact: "usb-mic-1" } },
    });
    mic.audio.play([frameWithPeak(32), frameWithPeak(128, -1)]);
    act(() => mic.frames.next());
    expect(meter().getAttribute("aria-valuenow")).toBe("35");
    expect(fill().style.width).toBe("35%");
    act(() => mic.frames.next());
    expect(fill().style.width).toBe("100%");

    await userEvent.click(screen.getByRole("button", { name: "Остановить проверку" }));
    const capture = mic.devices.granted.at(-1)!;
    expect(capture.stop).toHaveBeenCalledTimes(2);
    expect(mic.audio.context.close).toHaveBeenCalledTimes(1);
    expect(mic.frames.pending).toBe(false);
    expect(fill().style.width).toBe("0%");
    expect(screen.getByRole("button", { name: "Проверка микрофона" })).toBeTruthy();
  });

  it("closing the tab stops a running test", async () => {
    const { mic, unmount } = setup();
    await settle();
    await userEvent.click(screen.getByRole("button", { name: "Проверка микрофона" }));
    await settle();
    expect(mic.devices.media.getUserMedia).toHaveBeenLastCalledWith({ audio: true });
    unmount();
    expect(mic.devices.granted.at(-1)!.stop).toHaveBeenCalled();
    expect(mic.audio.context.close).toHaveBeenCalledTimes(1);
    expect(mic.frames.pending).toBe(false);
  });

  it("choosing another microphone during the test moves the test to it", async () => {
    const { mic } = setup();
    await settle();
    await userEvent.click(screen.getByRole("button", { name: "Проверка микрофона" }));
    await settle();
    await userEvent.selectOptions(screen.getByLabelText("Микрофон"), "USB Микрофон");
    await settle();
    expect(mic.devices.granted.at(-2)!.stop).toHaveBeenCalled();
    expect(mic.devices.media.getUserMedia).toHaveBeenLastCalledWith({
      audio: { deviceId: { exact: "usb-mic-1" } },
    });
    expect(screen.getByRole("button", { name: "Остановить проверку" })).toBeTruthy();
  });

  it("a test the microphone refuses ends and shows the notice", async () => {
    const { mic } = setup();
    await settle();
    mic.devices.media.getUserMedia.mockRejectedValueOnce(new Error("NotReadableError"));
    await userEvent.click(screen.getByRole("button", { name: "Проверка микрофона" }));
    await settle();
    expect(screen.getByRole("alert").textContent).toBe(NO_MIC_ACCESS);
    expect(screen.getByRole("button", { name: "Проверка микрофона" })).toBeTruthy();
  });
});

describe("sensitivity, input mode and screen share", () => {
  it("switches the sensitivity and the input mode, and captures the key", async () => {
    const { changes } = setup();
    await userEvent.click(
      screen.getByRole("checkbox", { name: "Автоматически определять чувствительность ввода" }),
    );
    expect(changes.sensitivity).toHaveBeenLastCalledWith(false);
    expect(screen.queryByText("Клавиша разговора")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "По кнопке" }));
    expect(changes.mode).toHaveBeenLastCalledWith("ptt");
    expect(screen.getByRole("button", { name: "По кнопке" }).getAttribute("aria-pressed")).toBe(
      "true",
    );
    const key = screen.getByTitle("Нажмите, затем нажмите нужную клавишу");
    expect(key.textContent).toBe("Назначить");
    await userEvent.click(key);
    expect(key.textContent).toBe("Нажмите клавишу…");
    fireEvent.keyDown(window, { code: "ShiftRight" });
    expect(changes.key).toHaveBeenLastCalledWith("ShiftRight");
    expect(key.textContent).toBe("[ShiftRight]");
    await userEvent.click(key);
    fireEvent.keyDown(window, { code: "Escape" });
    expect(changes.key).toHaveBeenCalledTimes(1);
    expect(key.textContent).toBe("[ShiftRight]");
    await userEvent.click(screen.getByRole("button", { name: "По голосу" }));
    expect(screen.queryByText("Клавиша разговора")).toBeNull();
  });

  it("offers the share choices and stores each change", async () => {
    const { changes } = setup({ screenShare: { quality: "1080p", fps: 45, audio: true } });
    expect(selectOptions("Качество")).toEqual(["Авто", "480p", "720p", "1080p", "1440p"]);
    expect((screen.getByLabelText("Качество") as HTMLSelectElement).value).toBe("1080p");
    // A stored rate between the choices is shown as it is.
    expect(selectOptions("Кадры/сек")).toEqual(["45 FPS", "15 FPS", "30 FPS", "60 FPS"]);
    await userEvent.selectOptions(screen.getByLabelText("Качество"), "Авто");
    expect(changes.screen).toHaveBeenLastCalledWith({ quality: "auto" });
    await userEvent.selectOptions(screen.getByLabelText("Кадры/сек"), "60 FPS");
    expect(changes.screen).toHaveBeenLastCalledWith({ fps: 60 });
    expect(selectOptions("Кадры/сек")).toEqual(["15 FPS", "30 FPS", "60 FPS"]);
    await userEvent.click(screen.getByRole("checkbox", { name: "Транслировать системный звук" }));
    expect(changes.screen).toHaveBeenLastCalledWith({ audio: false });
  });
});
