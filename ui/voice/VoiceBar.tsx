import { useEffect, useState, type ReactNode } from "react";
import {
  Headphones,
  HeadphoneOff,
  Mic,
  MicOff,
  MonitorOff,
  MonitorUp,
  PhoneOff,
  Video,
  VideoOff,
  Volume2,
  VolumeX,
} from "lucide-react";
import { useClientStore } from "../state/store";
import { captureKey, pttKeyLabel } from "./pushToTalk";
import { toggleCamera, toggleScreen, voice } from "./session";
import { ShareDialogs } from "./share/ShareDialogs";
import type { VoiceParticipant } from "./types";
import { useShownVoiceChannel, useVoiceField } from "./useVoice";
import "./voice.css";

/** The state line under the channel name. */
export function voiceStateText(muted: boolean, deafened: boolean): string {
  if (deafened) return "Звук отключен";
  return muted ? "Микрофон выключен" : "Подключено";
}

/**
 * "Голосовой штаб": the joined channel with its people, the input mode, the volume and
 * the call's buttons. Shown only while the joined channel is in the current server's list.
 */
export function VoiceBar() {
  const channel = useShownVoiceChannel();
  const muted = useVoiceField("voiceMuted");
  const deafened = useVoiceField("voiceDeafened");
  const volume = useVoiceField("voiceVolume");
  const voiceState = useVoiceField("voiceState");
  const userId = useClientStore((s) => s.user?.id);
  // One participant's volume slider is open at a time.
  const [volumeOf, setVolumeOf] = useState<string | null>(null);
  if (!channel) return null;
  const own = (tiles: { identity: string }[]) => tiles.some((t) => t.identity === userId);
  const screenSharing = own(voiceState.screenShares);
  const cameraOn = own(voiceState.cameras);

  return (
    <section className="voice-bar" aria-label="Голосовой штаб">
      <h2 className="voice-bar__title">Голосовой штаб</h2>
      <header className="voice-bar__header">
        <span className="voice-bar__signal" aria-hidden="true">
          ▮▮▮
        </span>
        <span className="voice-bar__channel">
          <strong title={channel.name}>{channel.name}</strong>
          <small>{voiceStateText(muted, deafened)}</small>
        </span>
      </header>
      {voiceState.participants.length > 0 && (
        <ul className="voice-bar__people" aria-label="Участники голоса">
          {voiceState.participants.map((p) => (
            <PersonRow
              key={p.identity}
              participant={p}
              muted={muted}
              volumeOpen={volumeOf === p.identity}
              onVolume={() => setVolumeOf(volumeOf === p.identity ? null : p.identity)}
            />
          ))}
        </ul>
      )}
      <InputModeRow />
      <label className="voice-bar__volume">
        <span>Общая громкость {volume}%</span>
        <input
          type="range"
          min={0}
          max={100}
          value={volume}
          aria-label={`Общая громкость ${volume}%`}
          onChange={(e) => voice.setVolume(Number(e.target.value))}
        />
      </label>
      <div className="voice-bar__actions">
        <RoundButton
          title={muted ? "Включить микрофон" : "Выключить микрофон"}
          active={muted}
          onClick={() => voice.setMuted(!muted)}
        >
          {muted ? <MicOff size={18} /> : <Mic size={18} />}
        </RoundButton>
        <RoundButton
          title={deafened ? "Включить звук" : "Заглушить всех"}
          active={deafened}
          onClick={() => voice.setDeafened(!deafened)}
        >
          {deafened ? <HeadphoneOff size={18} /> : <Headphones size={18} />}
        </RoundButton>
        <RoundButton
          title={cameraOn ? "Выключить камеру" : "Включить камеру"}
          active={cameraOn}
          onClick={() => void toggleCamera(!cameraOn)}
        >
          {cameraOn ? <VideoOff size={18} /> : <Video size={18} />}
        </RoundButton>
        <RoundButton
          title={screenSharing ? "Остановить показ экрана" : "Показать экран"}
          active={screenSharing}
          onClick={() => void toggleScreen(!screenSharing)}
        >
          {screenSharing ? <MonitorOff size={18} /> : <MonitorUp size={18} />}
        </RoundButton>
        <RoundButton title="Завершить" danger onClick={() => void voice.leave()}>
          <PhoneOff size={18} />
        </RoundButton>
      </div>
      <ShareDialogs />
    </section>
  );
}

function RoundButton({
  title,
  onClick,
  active = false,
  danger = false,
  children,
}: {
  title: string;
  onClick: () => void;
  active?: boolean;
  danger?: boolean;
  children: ReactNode;
}) {
  const classes = ["voice-round", active && "is-active", danger && "is-danger"];
  return (
    <button
      type="button"
      className={classes.filter(Boolean).join(" ")}
      title={title}
      aria-label={title}
      aria-pressed={danger ? undefined : active}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

/** Whether a participant's microphone shows as off: the own by the mute switch. */
export const micShownOff = (p: VoiceParticipant, muted: boolean) =>
  p.isLocal ? muted : !p.micEnabled;

function PersonRow({
  participant: p,
  muted,
  volumeOpen: open,
  onVolume,
}: {
  participant: VoiceParticipant;
  muted: boolean;
  volumeOpen: boolean;
  onVolume: () => void;
}) {
  const volumes = useVoiceField("participantVolumes");
  const value = volumes[p.identity] ?? Math.round(p.volume * 100);
  return (
    <li className="voice-person">
      <div className="voice-person__line">
        <span className={p.isSpeaking ? "voice-person__dot is-speaking" : "voice-person__dot"} />
        <span className="voice-person__name" title={p.name}>
          {p.name}
          {p.isLocal && " (вы)"}
        </span>
        {micShownOff(p, muted) && (
          <MicOff size={14} aria-label="Микрофон выключен" className="voice-person__icon" />
        )}
        {p.cameraEnabled && (
          <Video size={14} aria-label="Камера включена" className="voice-person__icon" />
        )}
        {p.isScreenSharing && (
          <MonitorUp size={14} aria-label="Транслирует экран" className="voice-person__icon" />
        )}
        {!p.isLocal && (
          <button
            type="button"
            className={open ? "voice-person__volume is-open" : "voice-person__volume"}
            title="Громкость участника"
            aria-label="Громкость участника"
            aria-expanded={open}
            onClick={onVolume}
          >
            {value === 0 ? <VolumeX size={14} /> : <Volume2 size={14} />}
          </button>
        )}
      </div>
      {open && !p.isLocal && (
        <label className="voice-person__slider">
          <span>Громкость {value}%</span>
          <input
            type="range"
            min={0}
            max={100}
            value={value}
            aria-label={`Громкость ${value}%`}
            onChange={(e) => voice.setParticipantVolume(p.identity, Number(e.target.value))}
          />
        </label>
      )}
    </li>
  );
}

function InputModeRow() {
  const mode = useVoiceField("voiceInputMode");
  const pttKey = useVoiceField("pttKey");
  const [capturing, setCapturing] = useState(false);
  useEffect(() => {
    if (!capturing) return;
    return captureKey(window, (code) => {
      setCapturing(false);
      if (code !== null) voice.setPttKey(code);
    });
  }, [capturing]);
  return (
    <div className="voice-bar__input">
      <div className="voice-bar__mode">
        <span>Вход</span>
        <div className="voice-segmented" role="group" aria-label="Режим входа">
          <button
            type="button"
            aria-pressed={mode === "vad"}
            className={mode === "vad" ? "is-active" : ""}
            onClick={() => voice.setInputMode("vad")}
          >
            По голосу
          </button>
          <button
            type="button"
            aria-pressed={mode === "ptt"}
            className={mode === "ptt" ? "is-active" : ""}
            onClick={() => voice.setInputMode("ptt")}
          >
            По кнопке
          </button>
        </div>
      </div>
      {mode === "ptt" && (
        <div className="voice-bar__mode">
          <span>Клавиша разговора</span>
          <button
            type="button"
            className={capturing ? "voice-key is-capturing" : "voice-key"}
            title="Нажмите, затем нажмите нужную клавишу"
            onClick={() => setCapturing(true)}
          >
            {capturing ? "Нажмите клавишу…" : pttKeyLabel(pttKey)}
          </button>
        </div>
      )}
    </div>
  );
}
