import { useEffect, useMemo, useRef } from "react";
import {
  Monitor,
  MonitorOff,
  Pause,
  Play,
  Video,
  VideoOff,
  Volume2,
  VolumeX,
  type LucideIcon,
} from "lucide-react";
import { useLocalStore } from "../../state/localStore";
import { useClientStore } from "../../state/store";
import type { RoomTrack } from "../room";
import { toggleCamera, toggleScreen, voice } from "../session";
import { useVoiceField } from "../useVoice";
import {
  pauseText,
  pausedPreviews,
  setPreviewPaused,
  tilesToShow,
  tileVolume,
  type ShownTile,
} from "./tiles";
import "./tiles.css";

/** "Трансляции и камеры": the call's screen shares and cameras above the messages. */
export function MediaTiles() {
  const voiceState = useVoiceField("voiceState");
  const streamsHidden = useClientStore((s) => s.voiceFocusOpen);
  const userId = useClientStore((s) => s.user?.id ?? null);
  const tiles = useMemo(
    () => tilesToShow(voiceState, streamsHidden, userId),
    [voiceState, streamsHidden, userId],
  );
  const paused = useLocalStore(pausedPreviews, (s) => s.paused);

  // A pause belongs to one track: forget those whose share has ended.
  useEffect(() => {
    const live = new Set(tilesToShow(voiceState, false, userId).map((t) => t.key));
    for (const key of Object.keys(pausedPreviews.getState().paused))
      if (!live.has(key)) setPreviewPaused(key, false);
  }, [voiceState, userId]);

  if (tiles.length === 0) return null;
  return (
    <section className="media-tiles" aria-label="Трансляции и камеры">
      {tiles.map((tile) => (
        <Tile key={tile.key} shown={tile} previewPaused={paused[tile.key] === true} />
      ))}
    </section>
  );
}

function Tile({ shown, previewPaused }: { shown: ShownTile; previewPaused: boolean }) {
  const { kind, tile, own } = shown;
  const dimmed = pauseText(shown, previewPaused);
  const Icon = kind === "camera" ? Video : Monitor;
  const classes = ["media-tile", `media-tile--${kind}`, dimmed && "is-paused"];
  return (
    <figure className={classes.filter(Boolean).join(" ")} data-identity={tile.identity}>
      <TileVideo track={tile.track} paused={previewPaused} />
      {dimmed && <div className="media-tile__paused">{dimmed}</div>}
      <figcaption className="media-tile__caption">
        <Icon size={14} aria-hidden="true" />
        <span title={own ? undefined : tile.name}>{own ? "Вы транслируете" : tile.name}</span>
      </figcaption>
      <div className="media-tile__controls">
        {own && kind === "screen" && (
          <>
            <TileButton
              icon={previewPaused ? Play : Pause}
              label={previewPaused ? "Продолжить" : "Пауза"}
              onClick={() => setPreviewPaused(shown.key, !previewPaused)}
            />
            <TileButton
              icon={MonitorOff}
              label="Остановить показ"
              danger
              onClick={() => void toggleScreen(false)}
            />
          </>
        )}
        {own && kind === "camera" && (
          <TileButton
            icon={VideoOff}
            label="Выключить камеру"
            danger
            onClick={() => void toggleCamera(false)}
          />
        )}
        {!own && <ParticipantVolume identity={tile.identity} />}
      </div>
    </figure>
  );
}

function TileButton({
  icon: Icon,
  label,
  danger = false,
  onClick,
}: {
  icon: LucideIcon;
  label: string;
  danger?: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      className={danger ? "media-tile__button is-danger" : "media-tile__button"}
      onClick={onClick}
    >
      <Icon size={14} aria-hidden="true" />
      {label}
    </button>
  );
}

function ParticipantVolume({ identity }: { identity: string }) {
  const volume = tileVolume(useVoiceField("participantVolumes"), identity);
  return (
    <label className="media-tile__volume">
      {volume === 0 ? (
        <VolumeX size={14} aria-hidden="true" />
      ) : (
        <Volume2 size={14} aria-hidden="true" />
      )}
      <input
        type="range"
        min={0}
        max={100}
        value={volume}
        aria-label="Громкость участника"
        onChange={(e) => voice.setParticipantVolume(identity, Number(e.target.value))}
      />
      <span className="media-tile__percent">{volume}%</span>
    </label>
  );
}

/**
 * The live video, muted and playing by itself. The media client attaches the track, so
 * it knows the element is on screen and keeps the remote video flowing at its size.
 */
function TileVideo({ track, paused }: { track: RoomTrack; paused: boolean }) {
  const ref = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    track.attach(element);
    return () => void track.detach(element);
  }, [track]);
  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    if (paused) element.pause();
    else void element.play()?.catch(() => undefined);
  }, [paused, track]);
  return <video ref={ref} className="media-tile__video" muted autoPlay playsInline />;
}
