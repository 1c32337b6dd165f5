/**
 * The records the voice session hands the interface: one complete snapshot after every
 * change, and the options of a screen share.
 */
import type { RoomTrack } from "./room";

export type { VoicePrefs } from "../state/settings";

/** One person in the call, as the snapshot shows them. */
export interface VoiceParticipant {
  /** The media identity, which the service sets to the user's id. */
  identity: string;
  /** The name in the room, or the identity when that is empty. */
  name: string;
  isLocal: boolean;
  /** The media server's active-speaker flag. */
  isSpeaking: boolean;
  micEnabled: boolean;
  /** A screen-share publication exists, muted or not. */
  isScreenSharing: boolean;
  cameraEnabled: boolean;
  /** 0.0–1.0: always 1 for the local participant, the effective volume otherwise. */
  volume: number;
}

/** One visible video: a screen share or a camera. */
export interface MediaTile {
  identity: string;
  name: string;
  /** The live video track of the publication. */
  track: RoomTrack;
  paused: boolean;
}

/** The whole session at one moment. */
export interface VoiceState {
  connected: boolean;
  /** The local participant first, then the others in the room's order. */
  participants: VoiceParticipant[];
  screenShares: MediaTile[];
  cameras: MediaTile[];
}

/** Without a room: not connected, nobody, no video. */
export const IDLE_VOICE_STATE: VoiceState = Object.freeze({
  connected: false,
  participants: [],
  screenShares: [],
  cameras: [],
}) as VoiceState;

export type ScreenQuality = "auto" | "480p" | "720p" | "1080p" | "1440p";

export interface ScreenShareOptions {
  quality: ScreenQuality;
  /** 15, 30 or 60. */
  fps: number;
  /** Capture the system's sound too. */
  audio: boolean;
}

/** What to capture: a whole screen, or one window of the host's list. */
export type CaptureTarget = { kind: "screen" } | { kind: "window"; windowId: string };
