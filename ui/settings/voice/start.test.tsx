import { afterEach, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createLocalStore } from "../../state/localStore";
import { DEFAULT_VOICE_PREFS } from "../../state/settings";
import { clientStore } from "../../state/store";
import { SettingsPanel } from "../SettingsPanel";
import { startVoiceSettings, type VoiceSettingsFields, type VoiceSettingsSource } from "./start";

const stops: (() => void)[] = [];
afterEach(() => stops.splice(0).forEach((stop) => stop()));

function source(): VoiceSettingsSource {
  const store = createLocalStore<VoiceSettingsFields>({
    voicePrefs: { ...DEFAULT_VOICE_PREFS },
    voiceVolume: 80,
    voiceInputMode: "vad",
    pttKey: "",
    autoSensitivity: true,
    screenShare: { quality: "auto", fps: 30, audio: true },
  });
  const merge =
    <K extends keyof VoiceSettingsFields>(key: K) =>
    (value: VoiceSettingsFields[K]) =>
      store.setState({ [key]: value } as Partial<VoiceSettingsFields>);
  return {
    store,
    setVoicePrefs: (change) =>
      store.setState({ voicePrefs: { ...store.getState().voicePrefs, ...change } }),
    setVolume: merge("voiceVolume"),
    setInputMode: merge("voiceInputMode"),
    setPttKey: merge("pttKey"),
    setAutoSensitivity: merge("autoSensitivity"),
    setScreenShare: (change) =>
      store.setState({ screenShare: { ...store.getState().screenShare, ...change } }),
  };
}

it("the overlay's voice tab shows and edits what it was started with, until stopped", async () => {
  const voice = source();
  const captureKey = vi.fn((_window: unknown, done: (code: string | null) => void) => {
    done("KeyV");
    return () => undefined;
  });
  stops.push(
    startVoiceSettings(voice, { captureKey, keyLabel: (c) => `«${c}»` }, ["auto", "720p"]),
  );
  clientStore.getState().setActiveZone("settings");
  const panel = <SettingsPanel profile={{ density: "cozy", onDensity: () => undefined }} />;
  const view = render(panel);
  await userEvent.click(screen.getByRole("tab", { name: "Голос и видео" }));
  const tab = screen.getByRole("region", { name: "Голос и видео" });
  expect(tab.querySelector("h3")?.textContent).toBe("Голос и видео");
  await userEvent.click(screen.getByRole("radio", { name: /^Студия/ }));
  expect(voice.store.getState().voicePrefs).toMatchObject({
    noiseSuppression: false,
    echoCancellation: false,
    autoGainControl: false,
  });
  await userEvent.click(screen.getByRole("button", { name: "По кнопке" }));
  await userEvent.click(screen.getByTitle("Нажмите, затем нажмите нужную клавишу"));
  expect(captureKey.mock.calls[0][0]).toBe(window);
  expect(voice.store.getState()).toMatchObject({ voiceInputMode: "ptt", pttKey: "KeyV" });
  expect(screen.getByText("«KeyV»")).toBeTruthy();
  await userEvent.selectOptions(screen.getByLabelText("Качество"), "720p");
  expect(voice.store.getState().screenShare.quality).toBe("720p");

  stops.splice(0).forEach((stop) => stop());
  view.rerender(panel);
  expect(screen.queryByText("Профиль ввода")).toBeNull();
});
