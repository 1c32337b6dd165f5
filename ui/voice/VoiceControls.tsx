import { LogOut, MicOff, MonitorPlay, ScreenShare } from "lucide-react";
import type { Channel } from "../api/records";
import { clientStore, useClientStore } from "../state/store";
import { voice } from "./session";
import { useShownVoiceChannel, useVoiceField } from "./useVoice";
import { micShownOff } from "./VoiceBar";
import "./voice.css";

/** The chat header's join or leave button of a voice channel. */
export function VoicePill({ channel }: { channel: Channel }) {
  const joined = useVoiceField("joinedVoiceChannel") === channel.id;
  const connecting = useVoiceField("connecting");
  if (connecting)
    return (
      <button type="button" className="header-pill voice-pill" disabled>
        Подключаюсь…
      </button>
    );
  return (
    <button
      type="button"
      className={joined ? "header-pill voice-pill is-joined" : "header-pill voice-pill"}
      aria-pressed={joined}
      onClick={() => void (joined ? voice.leave() : voice.join(channel.id))}
    >
      {joined ? "Выйти из голоса" : "Войти в голос"}
    </button>
  );
}

/** For the voice hint above a voice channel's messages: whether the user is in, or joining. */
export const voiceJoin = {
  useState(channelId: string) {
    const joined = useVoiceField("joinedVoiceChannel") === channelId;
    const joining = useVoiceField("connecting");
    return { joined, joining };
  },
  join: (channelId: string) => void voice.join(channelId),
};

/** Under the joined channel's row in the channel list: who is in the call. */
export function VoicePeople({ channel }: { channel: Channel }) {
  const joined = useVoiceField("joinedVoiceChannel") === channel.id;
  const participants = useVoiceField("voiceState").participants;
  const muted = useVoiceField("voiceMuted");
  if (!joined || participants.length === 0) return null;
  return (
    <ul className="voice-people" aria-label="Участники голоса">
      {participants.map((p) => (
        <li key={p.identity} className="voice-people__row">
          <span
            className={p.isSpeaking ? "voice-people__avatar is-speaking" : "voice-people__avatar"}
            data-speaking={p.isSpeaking ? "true" : undefined}
            aria-hidden="true"
          >
            {Array.from(p.name)[0]?.toUpperCase() ?? "?"}
          </span>
          <span className="voice-people__name" title={p.name}>
            {p.name}
            {p.isLocal && " (вы)"}
          </span>
          {micShownOff(p, muted) && <MicOff size={13} aria-label="Микрофон выключен" />}
          {p.isScreenSharing && <StreamToggle />}
        </li>
      ))}
    </ul>
  );
}

/** One switch for all streams: shown unless the user hid them. */
const streamToggleTitle = (hidden: boolean) =>
  hidden ? "Показать трансляцию" : "Скрыть трансляцию";

const flipStreams = () => {
  const { voiceFocusOpen, setVoiceFocusOpen } = clientStore.getState();
  setVoiceFocusOpen(!voiceFocusOpen);
};

/** The small screen button beside a person who shares the screen. */
function StreamToggle() {
  const hidden = useClientStore((s) => s.voiceFocusOpen);
  return (
    <button
      type="button"
      className={hidden ? "voice-people__stream" : "voice-people__stream is-active"}
      aria-label="Трансляция экрана"
      aria-pressed={!hidden}
      title={streamToggleTitle(hidden)}
      onClick={flipStreams}
    >
      <ScreenShare size={13} aria-hidden="true" />
    </button>
  );
}

/** Above the account bar while the voice bar is shown: where the user is, and a way out. */
export function VoiceStatusLine() {
  const channel = useShownVoiceChannel();
  const voiceState = useVoiceField("voiceState");
  const hidden = useClientStore((s) => s.voiceFocusOpen);
  if (!channel) return null;
  const anyShare =
    voiceState.screenShares.length > 0 || voiceState.participants.some((p) => p.isScreenSharing);
  return (
    <>
      {anyShare && (
        <button type="button" className="voice-streams-button" onClick={flipStreams}>
          <MonitorPlay size={16} aria-hidden="true" />
          {streamToggleTitle(hidden)}
        </button>
      )}
      <StatusLine channel={channel} />
    </>
  );
}

function StatusLine({ channel }: { channel: Channel }) {
  return (
    <div className="voice-status" role="status">
      <span className="voice-status__text">
        В голосе — <strong title={channel.name}>{channel.name}</strong>
      </span>
      <button
        type="button"
        className="icon-button"
        title="Отключиться"
        aria-label="Отключиться"
        onClick={() => void voice.leave()}
      >
        <LogOut size={16} aria-hidden="true" />
      </button>
    </div>
  );
}
