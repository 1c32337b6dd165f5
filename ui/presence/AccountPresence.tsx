import { Camera, MonitorUp } from "lucide-react";
import { useState, type ReactNode } from "react";
import { StatusDot } from "../components/StatusDot";
import { useLocalStore } from "../state/localStore";
import { useClientStore } from "../state/store";
import { accountLines } from "./accountLines";
import { ownActivity } from "./ownActivity";
import "./presence.css";

/** The user's picture (or first letter) with the own status dot on it. */
export function OwnAvatar({ name, picture }: { name: string; picture: string | null }) {
  const status = useClientStore((s) => s.presenceStatus);
  return (
    <span className="own-avatar" aria-hidden="true">
      {picture ? <img src={picture} alt="" /> : (Array.from(name)[0] ?? "?").toUpperCase()}
      <StatusDot status={status} ring className="own-avatar__dot" />
    </span>
  );
}

/**
 * The screen share, camera or custom status line, then the detected game; the game's
 * text is drawn by `renderGameText` when given (the game detection's marquee).
 */
export function AccountLines({ renderGameText }: { renderGameText?: (text: string) => ReactNode }) {
  const customStatus = useClientStore((s) => s.customStatus);
  const { streaming, camera, game, gameCover } = useLocalStore(ownActivity, (s) => s);
  const lines = accountLines({ streaming, camera, customStatus, game });
  return (
    <>
      {lines.map((line) => (
        <small
          key={line.kind}
          className={`account-line account-line--${line.kind}`}
          title={line.title}
        >
          {line.kind === "screen" && <MonitorUp size={13} aria-hidden="true" />}
          {line.kind === "camera" && <Camera size={13} aria-hidden="true" />}
          {line.kind === "game" && gameCover && <GameCover key={gameCover} src={gameCover} />}
          {line.kind === "game" && renderGameText ? (
            renderGameText(line.text)
          ) : (
            <span>{line.text}</span>
          )}
        </small>
      ))}
    </>
  );
}

/** The game's cover; a picture that does not load leaves no broken image behind. */
function GameCover({ src }: { src: string }) {
  const [failed, setFailed] = useState(false);
  if (failed) return null;
  return <img className="account-line__cover" src={src} alt="" onError={() => setFailed(true)} />;
}
