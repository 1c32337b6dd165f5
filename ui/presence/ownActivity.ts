/**
 * What the user is doing right now, as other features learn it: the game detection
 * sets the game, the voice session the screen-share and camera flags. The screen that
 * shows those features hands their changes to the setters here; presence publishes the
 * game and the streaming flag and shows all of it in the account bar.
 */
import { createLocalStore } from "../state/localStore";

export interface OwnActivity {
  /** Title of the detected game, or none. */
  game: string | null;
  /** Cover picture of the detected game, when the service knows one. */
  gameCover: string | null;
  /** The user's screen is being shared. */
  streaming: boolean;
  /** The user's camera is on. */
  camera: boolean;
}

export const ownActivity = createLocalStore<OwnActivity>({
  game: null,
  gameCover: null,
  streaming: false,
  camera: false,
});

export const setOwnGame = (game: string | null, gameCover: string | null = null): void =>
  ownActivity.setState({ game: game || null, gameCover: game ? gameCover : null });

export const setOwnStreaming = (streaming: boolean): void => ownActivity.setState({ streaming });

export const setOwnCamera = (camera: boolean): void => ownActivity.setState({ camera });
