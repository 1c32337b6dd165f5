/**
 * Everything that starts with the main view, once per run, signed in or not. Each
 * feature starts its own part from `screens/main/featureStart.ts`.
 */
import { api } from "../../api/endpoints";
import { clientStore } from "../store";
import { noticeLine } from "../notice";
import { sessionLifecycle } from "../session";
import {
  followSelection,
  followServerChannelLists,
  runFriendsStep,
  type LoadingDeps,
} from "./loading";
import { FIRST_DRAW_WAIT_MS, firstDraw } from "./firstDraw";
import { followToken } from "./followToken";
import { suppressNativeContextMenu } from "./nativeContextMenu";
import { startMainViewRealtime } from "../realtime/mainViewRealtime";
import { automaticUpdateCheck } from "../updater/updater";
import { forgetVoiceChannel, startHostEventListeners } from "../../host/hostEvents";

/** One thing that starts with the main view; it returns how to stop it, if it runs on. */
export interface StartTask {
  name: string;
  start: () => (() => void) | void;
}

export interface StartOptions {
  /** Whether the interface runs inside the desktop host (the host bridge's test). */
  insideHost: () => boolean;
}

export function mainViewStartTasks({ insideHost }: StartOptions): StartTask[] {
  const loading: LoadingDeps = {
    api,
    store: clientStore,
    notice: noticeLine,
  };
  return [
    // The profile load for the stored token and each new one, the refresh at once and
    // every 45 minutes.
    { name: "token refresh", start: () => sessionLifecycle.start() },
    { name: "friends step", start: () => followFriends(loading) },
    // Before the channel step: the first list of messages it loads is watched for.
    { name: "first messages drawn", start: () => firstDraw.start() },
    { name: "server and channel steps", start: () => followSelection(loading) },
    { name: "every server's channel list", start: () => followServerChannelLists(loading) },
    { name: "realtime connection and network state", start: startMainViewRealtime },
    { name: "update check", start: () => automaticUpdateCheck.mainViewShown() },
    {
      name: "host events",
      start: () =>
        insideHost()
          ? startHostEventListeners({
              setPresenceStatus: (status) => clientStore.getState().setPresenceStatus(status),
              // Voice is not built yet: leaving it only forgets the channel to rejoin.
              leaveVoice: () => forgetVoiceChannel(),
            })
          : undefined,
    },
    // The features' own tasks (bootstrap and announcements, support ticket, presence,
    // message actions, ...) are listed in screens/main/featureStart.ts.
    {
      name: "context menu",
      start: () => (insideHost() ? suppressNativeContextMenu(document) : undefined),
    },
  ];
}

/**
 * The friends step for the stored token and each new one. Friends, requests, blocks and
 * conversations are the home zone's first screen, but not the server zone's: there their
 * requests and redraws wait until the open channel's messages are drawn (at once when the
 * window turns out to have no list to draw), so they do not share the machine with the ones
 * that lead there; at most FIRST_DRAW_WAIT_MS after the token, whichever screen shows. A
 * newer token's step replaces one still waiting.
 */
function followFriends(loading: LoadingDeps): () => void {
  let waiting = () => {};
  const stop = followToken(clientStore, (token) => {
    waiting();
    const run = () => void runFriendsStep(loading, token);
    if (clientStore.getState().activeZone === "home") {
      waiting = () => {};
      run();
    } else waiting = firstDraw.whenDrawn(run, FIRST_DRAW_WAIT_MS);
  });
  return () => {
    waiting();
    stop();
  };
}

/** Starts the tasks in order; returns the way to stop all that run on. */
export function startAll(tasks: StartTask[]): () => void {
  const stops = tasks.map((task) => task.start()).filter((stop) => typeof stop === "function");
  return () => stops.reverse().forEach((stop) => stop());
}
