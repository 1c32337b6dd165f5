import { useEffect, useId, useState } from "react";
import { Mic, MicOff } from "lucide-react";
import type { VoicePrefs } from "../../state/settings";
import {
  deviceLabel,
  NO_DEVICES,
  watchAudioDevices,
  type AudioDevice,
  type MediaDevicesLike,
} from "./devices";
import { browserMicTest, type MicTestStart } from "./micTest";
import {
  PROCESSING_FLAGS,
  PROFILES,
  profileChange,
  shownProfile,
  type InputProfile,
} from "./profile";
import "../preferences.css";
import "./voice-settings.css";

export const NO_MIC_ACCESS =
  "Нет доступа к микрофону. Разрешите доступ в настройках системы или браузера.";

const FRAME_RATES = [15, 30, 60] as const;

export type InputMode = "vad" | "ptt";

export type ScreenQuality = "auto" | "480p" | "720p" | "1080p" | "1440p";

/** What the next screen share asks for. */
export interface ShareDefaults {
  quality: ScreenQuality;
  fps: number;
  audio: boolean;
}

/** The push-to-talk key as the voice bar takes and names it. */
export interface PttKeys {
  /** Waits for the next key press: its code, or null for Escape. Returns the way to give up. */
  capture: (done: (code: string | null) => void) => () => void;
  /** How a key code is shown ("Назначить" for none). */
  label: (code: string) => string;
}

/** What the tab reaches outside the page: the devices and the test's audio. */
export interface VoiceSettingsEnv {
  devices: MediaDevicesLike | undefined;
  /** The microphone test, or null where the environment cannot run one. */
  micTest: MicTestStart | null;
}

export const browserVoiceSettingsEnv = (): VoiceSettingsEnv => ({
  devices: globalThis.navigator?.mediaDevices,
  micTest: browserMicTest(),
});

export interface VoiceVideoTabProps {
  prefs: VoicePrefs;
  onPrefs: (change: Partial<VoicePrefs>) => void;
  /** The speaker volume, in percent: the call's overall volume. */
  volume: number;
  onVolume: (percent: number) => void;
  inputMode: InputMode;
  onInputMode: (mode: InputMode) => void;
  pttKey: string;
  onPttKey: (code: string) => void;
  pttKeys: PttKeys;
  autoSensitivity: boolean;
  onAutoSensitivity: (on: boolean) => void;
  screenShare: ShareDefaults;
  onScreenShare: (change: Partial<ShareDefaults>) => void;
  /** The quality choices, in the order offered. */
  qualities: readonly ScreenQuality[];
  env?: VoiceSettingsEnv;
}

/**
 * The voice and video settings: devices, speaker volume, the microphone test, the input
 * profile, sensitivity, input mode and the screen-share defaults. What it lists and tests
 * lives as long as the tab is open; every setting is stored by its owner at once.
 */
export function VoiceVideoTab(props: VoiceVideoTabProps) {
  const { prefs, onPrefs } = props;
  const [env] = useState(() => props.env ?? browserVoiceSettingsEnv());
  const [devices, setDevices] = useState(NO_DEVICES);
  const [denied, setDenied] = useState(false);
  // Shown until the tab is reopened, whichever step was refused.
  const onDenied = () => setDenied(true);
  useEffect(() => watchAudioDevices(env.devices, { onLists: setDevices, onDenied }), [env]);

  return (
    <div className="voice-settings">
      {denied && (
        <p className="settings-message notice-error" role="alert">
          {NO_MIC_ACCESS}
        </p>
      )}
      <div className="voice-settings__devices">
        <DeviceChoice
          label="Микрофон"
          kind="audioinput"
          devices={devices.inputs}
          value={prefs.inputDeviceId}
          onChoose={(inputDeviceId) => onPrefs({ inputDeviceId })}
        />
        <DeviceChoice
          label="Динамик"
          kind="audiooutput"
          devices={devices.outputs}
          value={prefs.outputDeviceId}
          onChoose={(outputDeviceId) => onPrefs({ outputDeviceId })}
        />
      </div>
      <label className="voice-settings__volume">
        <span className="settings-row__label">Громкость динамика {props.volume}%</span>
        <input
          type="range"
          min={0}
          max={100}
          value={props.volume}
          onChange={(event) => props.onVolume(Number(event.target.value))}
        />
      </label>
      <MicTest start={env.micTest} deviceId={prefs.inputDeviceId} onDenied={onDenied} />
      <ProfileGroup prefs={prefs} onPrefs={onPrefs} />
      <label className="settings-row settings-check">
        <input
          type="checkbox"
          checked={props.autoSensitivity}
          onChange={(event) => props.onAutoSensitivity(event.target.checked)}
        />
        <span>Автоматически определять чувствительность ввода</span>
      </label>
      <InputModeRows {...props} />
      <ScreenShareGroup
        options={props.screenShare}
        qualities={props.qualities}
        onChange={props.onScreenShare}
      />
    </div>
  );
}

function DeviceChoice({
  label,
  kind,
  devices,
  value,
  onChoose,
}: {
  label: string;
  kind: "audioinput" | "audiooutput";
  devices: AudioDevice[];
  value: string | undefined;
  onChoose: (id: string | undefined) => void;
}) {
  const id = useId();
  return (
    <div className="voice-settings__device">
      <label className="settings-row__label" htmlFor={id}>
        {label}
      </label>
      <select
        id={id}
        className="text-field"
        value={value ?? ""}
        onChange={(event) => onChoose(event.target.value || undefined)}
      >
        <option value="">По умолчанию</option>
        {/* A chosen device that is not listed (unplugged, or no access) stays chosen until
            the user picks another; shown by its id, "По умолчанию" can still be picked. */}
        {value && !devices.some((device) => device.id === value) && (
          <option value={value}>{deviceLabel(kind, { deviceId: value, label: "" })}</option>
        )}
        {devices.map((device) => (
          <option key={device.id} value={device.id}>
            {device.label}
          </option>
        ))}
      </select>
    </div>
  );
}

/** The test button and its level bar; the level re-renders only this row. */
function MicTest({
  start,
  deviceId,
  onDenied,
}: {
  start: MicTestStart | null;
  deviceId: string | undefined;
  onDenied: () => void;
}) {
  const [running, setRunning] = useState(false);
  const [level, setLevel] = useState(0);
  // The test runs on the microphone chosen now: a new choice restarts it on that one.
  useEffect(() => {
    if (!running || !start) return;
    const stop = start(deviceId, {
      onLevel: setLevel,
      onDenied: () => {
        setRunning(false);
        onDenied();
      },
    });
    return () => {
      stop();
      setLevel(0);
    };
    // onDenied only raises the tab's flag; a new function each render changes nothing.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [running, start, deviceId]);

  return (
    <div className="voice-settings__test">
      <button
        type="button"
        className="button-secondary"
        onClick={() => (start ? setRunning(!running) : onDenied())}
      >
        {running ? <MicOff size={16} aria-hidden="true" /> : <Mic size={16} aria-hidden="true" />}
        {running ? "Остановить проверку" : "Проверка микрофона"}
      </button>
      <div
        className="voice-meter"
        role="meter"
        aria-label="Уровень микрофона"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={level}
      >
        <div className="voice-meter__fill" style={{ width: `${level}%` }} />
      </div>
    </div>
  );
}

function ProfileGroup({
  prefs,
  onPrefs,
}: {
  prefs: VoicePrefs;
  onPrefs: (change: Partial<VoicePrefs>) => void;
}) {
  const name = useId();
  // Held for as long as the tab is open; see shownProfile.
  const [customChosen, setCustomChosen] = useState(false);
  const profile = shownProfile(prefs, customChosen);
  const choose = (choice: InputProfile) => {
    setCustomChosen(choice === "custom");
    onPrefs(profileChange(choice));
  };
  return (
    <fieldset className="voice-settings__group">
      <legend>Профиль ввода</legend>
      <div className="voice-profiles">
        {PROFILES.map((p) => (
          <label
            key={p.value}
            className={p.value === profile ? "voice-profile is-active" : "voice-profile"}
          >
            <input
              type="radio"
              name={name}
              value={p.value}
              checked={p.value === profile}
              onChange={() => choose(p.value)}
            />
            <span className="voice-profile__text">
              <strong>{p.title}</strong>
              <small>{p.description}</small>
            </span>
          </label>
        ))}
      </div>
      {profile === "custom" && (
        <div className="voice-settings__flags">
          {PROCESSING_FLAGS.map(({ flag, label }) => (
            <label key={flag} className="settings-check">
              <input
                type="checkbox"
                checked={prefs[flag]}
                onChange={(event) => onPrefs({ [flag]: event.target.checked })}
              />
              <span>{label}</span>
            </label>
          ))}
        </div>
      )}
      <p className="voice-settings__hint">
        Изменения фильтров применяются при следующем подключении к голосу.
      </p>
    </fieldset>
  );
}

function InputModeRows({
  inputMode,
  onInputMode,
  pttKey,
  onPttKey,
  pttKeys,
}: Pick<VoiceVideoTabProps, "inputMode" | "onInputMode" | "pttKey" | "onPttKey" | "pttKeys">) {
  const [capturing, setCapturing] = useState(false);
  useEffect(() => {
    if (!capturing) return;
    return pttKeys.capture((code) => {
      setCapturing(false);
      if (code !== null) onPttKey(code);
    });
  }, [capturing, pttKeys, onPttKey]);
  const modes: readonly [InputMode, string][] = [
    ["vad", "По голосу"],
    ["ptt", "По кнопке"],
  ];
  return (
    <>
      <div className="settings-row">
        <span className="settings-row__label">Режим ввода</span>
        <div className="settings-segmented__options" role="group" aria-label="Режим входа">
          {modes.map(([mode, label]) => (
            <button
              key={mode}
              type="button"
              aria-pressed={inputMode === mode}
              className={inputMode === mode ? "is-active" : undefined}
              onClick={() => onInputMode(mode)}
            >
              {label}
            </button>
          ))}
        </div>
      </div>
      {inputMode === "ptt" && (
        <div className="settings-row">
          <span className="settings-row__label">Клавиша разговора</span>
          <button
            type="button"
            className={
              capturing
                ? "button-secondary voice-settings__key is-capturing"
                : "button-secondary voice-settings__key"
            }
            title="Нажмите, затем нажмите нужную клавишу"
            onClick={() => setCapturing(true)}
          >
            {capturing ? "Нажмите клавишу…" : pttKeys.label(pttKey)}
          </button>
        </div>
      )}
    </>
  );
}

function ScreenShareGroup({
  options,
  qualities,
  onChange,
}: {
  options: ShareDefaults;
  qualities: readonly ScreenQuality[];
  onChange: (change: Partial<ShareDefaults>) => void;
}) {
  const id = useId();
  return (
    <fieldset className="voice-settings__group">
      <legend>Демонстрация экрана</legend>
      <div className="voice-settings__share">
        <label className="voice-settings__device" htmlFor={`${id}-quality`}>
          <span className="settings-row__label">Качество</span>
          <select
            id={`${id}-quality`}
            className="text-field"
            value={options.quality}
            onChange={(event) => onChange({ quality: event.target.value as ScreenQuality })}
          >
            {qualities.map((q) => (
              <option key={q} value={q}>
                {q === "auto" ? "Авто" : q}
              </option>
            ))}
          </select>
        </label>
        <label className="voice-settings__device" htmlFor={`${id}-fps`}>
          <span className="settings-row__label">Кадры/сек</span>
          <select
            id={`${id}-fps`}
            className="text-field"
            value={String(options.fps)}
            onChange={(event) => onChange({ fps: Number(event.target.value) })}
          >
            {/* A stored rate between the choices (say 45) stays what it is until changed. */}
            {!FRAME_RATES.some((fps) => fps === options.fps) && (
              <option value={String(options.fps)}>{options.fps} FPS</option>
            )}
            {FRAME_RATES.map((fps) => (
              <option key={fps} value={String(fps)}>
                {fps} FPS
              </option>
            ))}
          </select>
        </label>
      </div>
      <label className="settings-check">
        <input
          type="checkbox"
          checked={options.audio}
          onChange={(event) => onChange({ audio: event.target.checked })}
        />
        <span>Транслировать системный звук</span>
      </label>
      <p className="voice-settings__hint">
        Настройки применяются к следующему запуску демонстрации экрана.
      </p>
    </fieldset>
  );
}
