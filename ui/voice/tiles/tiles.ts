/**
 * Which video tiles the strip above the chat shows, in which order, and whose they are;
 * and the local previews the user paused, kept outside the components so a re-drawn
 * view keeps them.
 */
import { createLocalStore } from "../../state/localStore";
import type { MediaTile, VoiceState } from "../types";

export type TileKind = "screen" | "camera";

export interface ShownTile {
  /** Stable across snapshots while the same track is shown. */
  key: string;
  kind: TileKind;
  tile: MediaTile;
  /** The signed-in user's own share or camera. */
  own: boolean;
}

const keyOf = (kind: TileKind, tile: MediaTile) =>
  `${kind}:${tile.identity}:${tile.track.mediaStreamTrack?.id ?? tile.track.sid ?? ""}`;

/**
 * The screen shares (none while streams are hidden), then the cameras; a tile is the
 * user's own when its identity is the signed-in user's id.
 */
export function tilesToShow(
  state: Pick<VoiceState, "screenShares" | "cameras">,
  streamsHidden: boolean,
  userId: string | null,
): ShownTile[] {
  const shown = (kind: TileKind, tiles: MediaTile[]): ShownTile[] =>
    tiles.map((tile) => ({
      key: keyOf(kind, tile),
      kind,
      tile,
      own: userId !== null && tile.identity === userId,
    }));
  return [
    ...(streamsHidden ? [] : shown("screen", state.screenShares)),
    ...shown("camera", state.cameras),
  ];
}

/** The dimming text of a tile, or none when it plays. */
export function pauseText(tile: ShownTile, previewPaused: boolean): string | null {
  if (!previewPaused && !tile.tile.paused) return null;
  return tile.own ? "На паузе (только у вас)" : "На паузе";
}

/** A participant's volume on a tile: their own setting, or 100 when they have none. */
export const tileVolume = (volumes: Record<string, number>, identity: string): number =>
  volumes[identity] ?? 100;

/** The keys of the own previews that are paused here (the stream to others goes on). */
export const pausedPreviews = createLocalStore<{ paused: Record<string, true> }>({ paused: {} });

export function setPreviewPaused(key: string, paused: boolean): void {
  const next = { ...pausedPreviews.getState().paused };
  if (paused) next[key] = true;
  else delete next[key];
  pausedPreviews.setState({ paused: next });
}
