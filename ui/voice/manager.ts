/**
 * The one object that talks to the media server: it owns the room of the voice channel
 * the user is in, plays the others' audio, switches the microphone, camera and screen
 * share, applies the volumes and devices, and hands out a complete snapshot of the
 * session after every change. It knows nothing of the service or of React.
 */
import { DEFAULT_VOICE_PREFS } from "../state/settings";
import {
  createMediaRoom,
  ROOM_EVENT,
  SOURCE,
  type CreateRoom,
  type Room,
  type RoomParticipant,
  type RoomRemoteParticipant,
  type RoomTrack,
  type TrackSource,
} from "./room";
import { captureScreen, isCancellation } from "./screenCapture";
import {
  IDLE_VOICE_STATE,
  type CaptureTarget,
  type MediaTile,
  type ScreenShareOptions,
  type VoiceParticipant,
  type VoicePrefs,
  type VoiceState,
} from "./types";

export interface VoiceCallbacks {
  /** Every snapshot of the session. */
  onState(state: VoiceState): void;
  /** A finished text for the user. */
  onError(text: string): void;
}

/** What the manager needs of its surroundings; tests hand in fakes. */
export interface VoiceEnvironment {
  createRoom: CreateRoom;
  /** Where hidden playback elements live. */
  document: Document;
  /** The display capture of the environment. */
  getDisplayMedia: (constraints: DisplayMediaStreamOptions) => Promise<MediaStream>;
}

const defaultEnvironment = (): VoiceEnvironment => ({
  createRoom: createMediaRoom,
  document,
  getDisplayMedia: (constraints) => navigator.mediaDevices.getDisplayMedia(constraints),
});

const clampUnit = (value: number) => Math.min(1, Math.max(0, Number.isFinite(value) ? value : 0));

const messageOf = (failure: unknown) =>
  failure instanceof Error ? failure.message : String(failure ?? "");

export class VoiceSessionManager {
  room: Room | null = null;
  readonly audioEls = new Map<string, HTMLMediaElement>();
  deafened = false;
  prefs: VoicePrefs = { ...DEFAULT_VOICE_PREFS };
  globalVolume = 1;
  readonly participantVolumes = new Map<string, number>();
  private readonly env: VoiceEnvironment;

  constructor(
    private readonly callbacks: VoiceCallbacks,
    env: Partial<VoiceEnvironment> = {},
  ) {
    this.env = { ...defaultEnvironment(), ...env };
  }

  /** Merges `patch` into the preferences; a live room switches to a newly chosen device. */
  async applyPrefs(patch: Partial<VoicePrefs>): Promise<void> {
    const { inputDeviceId, outputDeviceId } = this.prefs;
    this.prefs = { ...this.prefs, ...patch };
    const room = this.room;
    if (!room) return;
    if (this.prefs.inputDeviceId && this.prefs.inputDeviceId !== inputDeviceId)
      await room.switchActiveDevice("audioinput", this.prefs.inputDeviceId).catch(() => undefined);
    if (this.prefs.outputDeviceId && this.prefs.outputDeviceId !== outputDeviceId)
      await room
        .switchActiveDevice("audiooutput", this.prefs.outputDeviceId)
        .catch(() => undefined);
  }

  /**
   * Joins the room at `url` with `token`, leaving any earlier room completely first.
   * A failed connection propagates, and leaves the room stored for `disconnect`.
   */
  async connect(url: string, token: string, micOn = true): Promise<void> {
    if (this.room) await this.disconnect();
    const { inputDeviceId, noiseSuppression, echoCancellation, autoGainControl } = this.prefs;
    const room = await this.env.createRoom({
      adaptiveStream: true,
      dynacast: true,
      audioCaptureDefaults: {
        ...(inputDeviceId ? { deviceId: inputDeviceId } : {}),
        noiseSuppression,
        echoCancellation,
        autoGainControl,
      },
    });
    this.room = room;
    this.follow(room);
    await room.connect(url, token);
    // Left while connecting: that room is gone and must not open the microphone.
    if (this.room !== room) return;
    // A stored speaker choice applies to a fresh call too, not only when it changes.
    if (this.prefs.outputDeviceId)
      await room
        .switchActiveDevice("audiooutput", this.prefs.outputDeviceId)
        .catch(() => undefined);
    this.emitState();
    // The call is up before the microphone is: capture may take a while or fail alone.
    room.localParticipant.setMicrophoneEnabled(micOn).then(
      () => this.emitState(),
      (failure: unknown) => {
        this.emitState();
        this.callbacks.onError("Не удалось включить микрофон: " + messageOf(failure));
      },
    );
  }

  /** Leaves the room, drops all playback and clears deafen. */
  async disconnect(): Promise<void> {
    this.cleanupAudio();
    const room = this.room;
    if (room) {
      await room.disconnect();
      // A newer connect may have stored its room meanwhile; that one stays.
      if (this.room === room) this.room = null;
    }
    this.deafened = false;
    this.emitState();
  }

  async setMicEnabled(on: boolean): Promise<void> {
    if (!this.room) return;
    await this.room.localParticipant.setMicrophoneEnabled(on);
    this.emitState();
  }

  /** Silences or restores every remote sound; deafening also turns the microphone off. */
  async setDeafened(on: boolean): Promise<void> {
    this.deafened = on;
    for (const element of this.audioEls.values()) element.muted = on;
    if (this.room && on) await this.room.localParticipant.setMicrophoneEnabled(false);
    this.emitState();
  }

  /** The volume of everyone without a volume of their own, limited to 0.0–1.0. */
  setVolume(volume: number): void {
    this.globalVolume = clampUnit(volume);
    for (const participant of this.room?.remoteParticipants.values() ?? [])
      this.applyParticipantVolume(participant);
  }

  /** One participant's own volume, which replaces the global one for them from now on. */
  setParticipantVolume(identity: string, volume: number): void {
    this.participantVolumes.set(identity, clampUnit(volume));
    const participant = this.room?.remoteParticipants.get(identity);
    if (participant) this.applyParticipantVolume(participant);
    this.emitState();
  }

  async startScreenShare(options: ScreenShareOptions, target?: CaptureTarget): Promise<void> {
    const room = this.room;
    if (!room) return;
    let stream: MediaStream | null = null;
    try {
      stream = await captureScreen(this.env.getDisplayMedia, options, target);
      const [video] = stream.getVideoTracks();
      video.addEventListener("ended", () => void this.stopScreenShare());
      await room.localParticipant.publishTrack(video, {
        source: SOURCE.screenShare,
        name: "screen",
      });
      const [audio] = stream.getAudioTracks();
      if (audio)
        await room.localParticipant.publishTrack(audio, {
          source: SOURCE.screenShareAudio,
          name: "screen-audio",
        });
    } catch (failure) {
      // Nothing captured may outlive a share that did not start: the screen would stay
      // marked as shared with nobody watching.
      await this.withdraw(SOURCE.screenShare);
      await this.withdraw(SOURCE.screenShareAudio);
      stream?.getTracks().forEach((track) => track.stop());
      const message = messageOf(failure);
      if (!isCancellation(message)) this.callbacks.onError("Стрим экрана не удался: " + message);
    }
    this.emitState();
  }

  async stopScreenShare(): Promise<void> {
    if (!this.room) return;
    await this.withdraw(SOURCE.screenShare);
    await this.withdraw(SOURCE.screenShareAudio);
    this.emitState();
  }

  /**
   * Turns the camera on, or off by withdrawing its track: the media client would only
   * mute it, and a muted own video stays listed as paused, so the camera would still
   * read as on and could never be turned on again.
   */
  async setCameraEnabled(on: boolean): Promise<void> {
    const room = this.room;
    if (!room) return;
    try {
      if (on) await room.localParticipant.setCameraEnabled(true);
      else await this.withdraw(SOURCE.camera);
    } catch (failure) {
      const message = messageOf(failure);
      if (!isCancellation(message)) this.callbacks.onError("Камера не включилась: " + message);
    }
    this.emitState();
  }

  /** Hands out the snapshot of the session as it is now. */
  emitState(): void {
    const room = this.room;
    if (!room) {
      this.callbacks.onState(IDLE_VOICE_STATE);
      return;
    }
    const remotes = [...room.remoteParticipants.values()];
    this.callbacks.onState({
      connected: room.state === "connected",
      participants: [
        this.participantView(room.localParticipant, true),
        ...remotes.map((remote) => this.participantView(remote, false)),
      ],
      screenShares: this.collectTiles(room, SOURCE.screenShare),
      cameras: this.collectTiles(room, SOURCE.camera),
    });
  }

  /** A remote participant's own volume when set, otherwise the global volume. */
  effectiveVolume(identity: string): number {
    return this.participantVolumes.get(identity) ?? this.globalVolume;
  }

  private follow(room: Room): void {
    // Events of a room that has been replaced must not touch the current one.
    const whileCurrent =
      <A extends unknown[]>(handler: (...args: A) => void) =>
      (...args: A) => {
        if (this.room === room) handler(...args);
      };
    const emit = whileCurrent(() => this.emitState());
    for (const event of [
      ROOM_EVENT.participantConnected,
      ROOM_EVENT.participantDisconnected,
      ROOM_EVENT.activeSpeakersChanged,
      ROOM_EVENT.trackMuted,
      ROOM_EVENT.trackUnmuted,
      ROOM_EVENT.localTrackPublished,
      ROOM_EVENT.localTrackUnpublished,
    ])
      room.on(event, emit);
    room.on(
      ROOM_EVENT.trackSubscribed,
      whileCurrent((track: RoomTrack, _publication: unknown, participant: RoomRemoteParticipant) =>
        this.handleTrackSubscribed(track, participant),
      ),
    );
    room.on(
      ROOM_EVENT.trackUnsubscribed,
      whileCurrent((track: RoomTrack, _publication: unknown, participant: RoomRemoteParticipant) =>
        this.handleTrackUnsubscribed(track, participant),
      ),
    );
    room.on(
      ROOM_EVENT.disconnected,
      whileCurrent(() => {
        this.cleanupAudio();
        this.emitState();
      }),
    );
  }

  private handleTrackSubscribed(track: RoomTrack, participant: RoomRemoteParticipant): void {
    if (track.kind === "audio") {
      const element = track.attach();
      element.autoplay = true;
      element.muted = this.deafened;
      element.hidden = true;
      this.env.document.body.appendChild(element);
      this.audioEls.set(audioKey(participant, track), element);
      this.applyParticipantVolume(participant);
    }
    this.emitState();
  }

  private handleTrackUnsubscribed(track: RoomTrack, participant: RoomRemoteParticipant): void {
    const key = audioKey(participant, track);
    const element = this.audioEls.get(key);
    if (element) {
      track.detach(element);
      element.remove();
      this.audioEls.delete(key);
    }
    this.emitState();
  }

  private cleanupAudio(): void {
    for (const element of this.audioEls.values()) element.remove();
    this.audioEls.clear();
  }

  private applyParticipantVolume(participant: RoomRemoteParticipant): void {
    participant.setVolume(this.effectiveVolume(participant.identity));
  }

  private async withdraw(source: TrackSource): Promise<void> {
    const track = this.room?.localParticipant.getTrackPublication(source)?.track;
    if (track) await this.room?.localParticipant.unpublishTrack(track, true);
  }

  private participantView(participant: RoomParticipant, isLocal: boolean): VoiceParticipant {
    const mic = participant.getTrackPublication(SOURCE.microphone);
    const camera = participant.getTrackPublication(SOURCE.camera);
    return {
      identity: participant.identity,
      name: participant.name || participant.identity,
      isLocal,
      isSpeaking: participant.isSpeaking,
      micEnabled: isLocal
        ? (participant as Room["localParticipant"]).isMicrophoneEnabled
        : mic !== undefined && !mic.isMuted,
      isScreenSharing: participant.getTrackPublication(SOURCE.screenShare) !== undefined,
      cameraEnabled: camera !== undefined && !camera.isMuted,
      volume: isLocal ? 1 : this.effectiveVolume(participant.identity),
    };
  }

  private collectTiles(room: Room, source: TrackSource): MediaTile[] {
    const tiles: MediaTile[] = [];
    const everyone: [RoomParticipant, boolean][] = [
      [room.localParticipant, true],
      ...[...room.remoteParticipants.values()].map((p): [RoomParticipant, boolean] => [p, false]),
    ];
    for (const [participant, isLocal] of everyone) {
      const publication = participant.getTrackPublication(source);
      if (!publication?.track?.mediaStreamTrack) continue;
      if (!isLocal && publication.isMuted) continue;
      tiles.push({
        identity: participant.identity,
        name: participant.name || participant.identity,
        track: publication.track,
        paused: publication.isMuted,
      });
    }
    return tiles;
  }
}

const audioKey = (participant: RoomParticipant, track: RoomTrack) =>
  `${participant.identity}:${track.sid ?? ""}`;
