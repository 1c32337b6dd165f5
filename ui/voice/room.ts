/**
 * The part of the media client the voice session uses, as narrow interfaces, so the
 * session can be tested with a fake room. The real one is livekit-client's `Room`,
 * loaded on the first join so the start-up bundle does not carry it.
 */

/** The media client's names for where a track comes from. */
export const SOURCE = {
  microphone: "microphone",
  camera: "camera",
  screenShare: "screen_share",
  screenShareAudio: "screen_share_audio",
} as const;
export type TrackSource = (typeof SOURCE)[keyof typeof SOURCE];

/** The room events the session follows, by the media client's event names. */
export const ROOM_EVENT = {
  participantConnected: "participantConnected",
  participantDisconnected: "participantDisconnected",
  activeSpeakersChanged: "activeSpeakersChanged",
  trackMuted: "trackMuted",
  trackUnmuted: "trackUnmuted",
  localTrackPublished: "localTrackPublished",
  localTrackUnpublished: "localTrackUnpublished",
  trackSubscribed: "trackSubscribed",
  trackUnsubscribed: "trackUnsubscribed",
  disconnected: "disconnected",
} as const;
export type RoomEventName = (typeof ROOM_EVENT)[keyof typeof ROOM_EVENT];

/** A local or remote track. */
export interface RoomTrack {
  kind: string;
  sid?: string;
  mediaStreamTrack?: MediaStreamTrack;
  /** Plays the track in `element`, or in a new playback element. */
  attach(element?: HTMLMediaElement): HTMLMediaElement;
  /** Stops playing into `element`. */
  detach(element: HTMLMediaElement): HTMLMediaElement;
}

export interface RoomPublication {
  track?: RoomTrack;
  isMuted: boolean;
}

export interface RoomParticipant {
  identity: string;
  name?: string;
  isSpeaking: boolean;
  getTrackPublication(source: TrackSource): RoomPublication | undefined;
}

export interface RoomLocalParticipant extends RoomParticipant {
  isMicrophoneEnabled: boolean;
  setMicrophoneEnabled(on: boolean): Promise<unknown>;
  setCameraEnabled(on: boolean): Promise<unknown>;
  publishTrack(
    track: MediaStreamTrack,
    options: { source: TrackSource; name: string },
  ): Promise<unknown>;
  unpublishTrack(track: RoomTrack | MediaStreamTrack, stopOnUnpublish?: boolean): Promise<unknown>;
}

export interface RoomRemoteParticipant extends RoomParticipant {
  /** Playback volume of the participant's microphone, 0.0–1.0. */
  setVolume(volume: number): void;
}

export interface Room {
  /** "connected", "connecting", "reconnecting", "disconnected", … */
  state: string;
  localParticipant: RoomLocalParticipant;
  remoteParticipants: Map<string, RoomRemoteParticipant>;
  on(event: RoomEventName, listener: (...args: never[]) => void): unknown;
  connect(url: string, token: string): Promise<void>;
  disconnect(): Promise<unknown>;
  switchActiveDevice(kind: MediaDeviceKind, deviceId: string): Promise<unknown>;
}

/** How a room is made: adaptive stream and dynacast on, the microphone's capture settings. */
export interface RoomOptions {
  adaptiveStream: boolean;
  dynacast: boolean;
  audioCaptureDefaults: {
    deviceId?: string;
    noiseSuppression: boolean;
    echoCancellation: boolean;
    autoGainControl: boolean;
  };
}

export type CreateRoom = (options: RoomOptions) => Promise<Room>;

/** Makes a real room; the media client is fetched on the first call only. */
export const createMediaRoom: CreateRoom = async (options) => {
  const { Room: MediaRoom } = await import("livekit-client");
  return new MediaRoom(options) as unknown as Room;
};
