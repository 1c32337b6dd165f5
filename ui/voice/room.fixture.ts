/** A fake media room that records what the session asks of it and fires events on demand. */
import type {
  Room,
  RoomEventName,
  RoomLocalParticipant,
  RoomOptions,
  RoomPublication,
  RoomRemoteParticipant,
  RoomTrack,
  TrackSource,
} from "./room";

export class FakeTrack implements RoomTrack {
  readonly attached: HTMLMediaElement[] = [];
  mediaStreamTrack = { id: "mst" } as MediaStreamTrack;
  constructor(
    readonly kind: string,
    readonly sid: string,
  ) {}
  attach(into?: HTMLMediaElement): HTMLMediaElement {
    const element = into ?? document.createElement("audio");
    this.attached.push(element);
    return element;
  }
  detach(element: HTMLMediaElement): HTMLMediaElement {
    this.attached.splice(this.attached.indexOf(element), 1);
    return element;
  }
}

class FakeParticipant {
  name = "";
  isSpeaking = false;
  readonly publications = new Map<TrackSource, RoomPublication>();
  constructor(readonly identity: string) {}
  getTrackPublication(source: TrackSource) {
    return this.publications.get(source);
  }
}

export class FakeRemote extends FakeParticipant implements RoomRemoteParticipant {
  readonly volumes: number[] = [];
  setVolume(volume: number) {
    this.volumes.push(volume);
  }
}

export class FakeLocal extends FakeParticipant implements RoomLocalParticipant {
  isMicrophoneEnabled = false;
  readonly micCalls: boolean[] = [];
  /** Makes the next microphone request fail with this message. */
  micFailure: string | null = null;
  /** Holds microphone requests until released, as real capture does. */
  micGate: Promise<void> = Promise.resolve();
  cameraFailure: string | null = null;
  readonly published: { track: MediaStreamTrack; source: TrackSource; name: string }[] = [];
  publishFailure: string | null = null;
  readonly unpublished: unknown[] = [];

  async setMicrophoneEnabled(on: boolean) {
    this.micCalls.push(on);
    await this.micGate;
    if (this.micFailure) throw new Error(this.micFailure);
    this.isMicrophoneEnabled = on;
  }
  readonly cameraCalls: boolean[] = [];
  /** As the media client does: on publishes a new camera, off only mutes the publication. */
  async setCameraEnabled(on: boolean) {
    this.cameraCalls.push(on);
    if (this.cameraFailure) throw new Error(this.cameraFailure);
    const camera = this.publications.get("camera");
    if (!on) {
      if (camera) camera.isMuted = true;
    } else this.publications.set("camera", { isMuted: false, track: new FakeTrack("video", "c") });
  }
  async publishTrack(track: MediaStreamTrack, options: { source: TrackSource; name: string }) {
    if (this.publishFailure) throw new Error(this.publishFailure);
    this.published.push({ track, ...options });
    const fake = new FakeTrack(track.kind, options.name);
    fake.mediaStreamTrack = track;
    this.publications.set(options.source, { isMuted: false, track: fake });
  }
  async unpublishTrack(track: RoomTrack | MediaStreamTrack, stop?: boolean) {
    this.unpublished.push({ track, stop });
    for (const [source, publication] of this.publications)
      if (publication.track === track) this.publications.delete(source);
  }
}

export class FakeRoom implements Room {
  state = "disconnected";
  readonly localParticipant = new FakeLocal("me");
  readonly remoteParticipants = new Map<string, FakeRemote>();
  readonly listeners = new Map<RoomEventName, ((...args: never[]) => void)[]>();
  readonly switched: [MediaDeviceKind, string][] = [];
  connectFailure: string | null = null;
  /** Holds `connect` until released. */
  connectGate: Promise<void> = Promise.resolve();
  disconnects = 0;
  connectedTo: [string, string] | null = null;

  constructor(readonly options: RoomOptions) {}

  on(event: RoomEventName, listener: (...args: never[]) => void) {
    this.listeners.set(event, [...(this.listeners.get(event) ?? []), listener]);
    return this;
  }
  fire(event: RoomEventName, ...args: unknown[]) {
    for (const listener of this.listeners.get(event) ?? [])
      (listener as (...a: unknown[]) => void)(...args);
  }
  async connect(url: string, token: string) {
    await this.connectGate;
    if (this.connectFailure) throw new Error(this.connectFailure);
    this.connectedTo = [url, token];
    this.state = "connected";
  }
  async disconnect() {
    this.disconnects++;
    this.state = "disconnected";
  }
  async switchActiveDevice(kind: MediaDeviceKind, deviceId: string) {
    this.switched.push([kind, deviceId]);
  }

  /** A remote participant joins, optionally with a subscribed microphone. */
  join(identity: string, name = "", withMic = true): FakeRemote {
    const remote = new FakeRemote(identity);
    remote.name = name;
    this.remoteParticipants.set(identity, remote);
    this.fire("participantConnected", remote);
    if (withMic) {
      const track = new FakeTrack("audio", `mic-${identity}`);
      remote.publications.set("microphone", { isMuted: false, track });
      this.fire("trackSubscribed", track, remote.publications.get("microphone"), remote);
    }
    return remote;
  }
}

/** A room factory that keeps every room it made; `prepare` sets up each new room. */
export function fakeRooms(prepare: (room: FakeRoom) => void = () => {}) {
  const made: FakeRoom[] = [];
  return {
    made,
    last: () => made[made.length - 1],
    createRoom: async (options: RoomOptions) => {
      const room = new FakeRoom(options);
      prepare(room);
      made.push(room);
      return room;
    },
  };
}

/** A promise and the function that resolves it. */
export function gate(): { promise: Promise<void>; open: () => void } {
  let open = () => {};
  const promise = new Promise<void>((resolve) => (open = resolve));
  return { promise, open };
}

/** Resolves once every pending promise callback has run. */
export const settle = () => new Promise((r) => setTimeout(r, 0));
