/**
 * Stand-ins for the environment's media devices, audio analyser and display frames, so
 * the tab's device handling and microphone test run without a browser.
 */
import { vi } from "vitest";
import type { MediaDevicesLike } from "./devices";
import type { AnalyserLike, AudioContextLike, MicTestEnv } from "./micTest";

export const device = (kind: MediaDeviceKind, deviceId: string, label = ""): MediaDeviceInfo =>
  ({ kind, deviceId, label, groupId: "g" }) as MediaDeviceInfo;

export interface FakeStream {
  stream: MediaStream;
  stop: ReturnType<typeof vi.fn>;
}

export function fakeStream(): FakeStream {
  const stop = vi.fn();
  const stream = { getTracks: () => [{ stop }, { stop }] } as unknown as MediaStream;
  return { stream, stop };
}

interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (reason: unknown) => void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

/**
 * Media devices holding `list`; `change` swaps the set and reports it. Listings answer at
 * once unless `holdListings` is set, when each waits in `listings` to be answered by hand.
 */
export function fakeMediaDevices(list: MediaDeviceInfo[], { refuse = false } = {}) {
  let current = list;
  const listeners = new Set<EventListenerOrEventListenerObject>();
  const granted: FakeStream[] = [];
  const listings: Deferred<MediaDeviceInfo[]>[] = [];
  let holdListings = false;
  const media = {
    getUserMedia: vi.fn(async (_constraints?: MediaStreamConstraints) => {
      if (refuse) throw new DOMException("Permission denied", "NotAllowedError");
      const stream = fakeStream();
      granted.push(stream);
      return stream.stream;
    }),
    enumerateDevices: vi.fn(() => {
      if (!holdListings) return Promise.resolve(current);
      const listing = deferred<MediaDeviceInfo[]>();
      listings.push(listing);
      return listing.promise;
    }),
    addEventListener: vi.fn((_type: string, listener: EventListenerOrEventListenerObject) => {
      listeners.add(listener);
    }),
    removeEventListener: vi.fn((_type: string, listener: EventListenerOrEventListenerObject) => {
      listeners.delete(listener);
    }),
  };
  return {
    media: media as unknown as MediaDevicesLike & typeof media,
    granted,
    listings,
    listeners,
    hold: () => (holdListings = true),
    change(next: MediaDeviceInfo[]) {
      current = next;
      for (const listener of listeners)
        if (typeof listener === "function") listener(new Event("devicechange"));
    },
  };
}

/** An analyser that hands out the frames given to `play`, the last one again when they end. */
export function fakeAudio() {
  let frames: number[][] = [new Array<number>(512).fill(128)];
  const analyser: AnalyserLike & { read: number[] } = {
    fftSize: 2048,
    read: [],
    getByteTimeDomainData(into: Uint8Array) {
      const frame = frames.length > 1 ? frames.shift()! : frames[0];
      analyser.read.push(into.length);
      into.set(frame.slice(0, into.length));
    },
  };
  const connected: AnalyserLike[] = [];
  const context: AudioContextLike & { close: ReturnType<typeof vi.fn> } = {
    state: "running",
    createMediaStreamSource: vi.fn(() => ({
      connect: (node: AnalyserLike) => connected.push(node),
    })),
    createAnalyser: () => analyser,
    resume: vi.fn(async () => undefined),
    close: vi.fn(async () => undefined),
  };
  return {
    analyser,
    context,
    connected,
    play: (next: number[][]) => (frames = next),
  };
}

/** Display frames run by hand: `next` runs the waiting frame callback. */
export function manualFrames() {
  let waiting: { handle: number; step: () => void } | null = null;
  let handles = 0;
  return {
    requestFrame: (step: () => void) => {
      waiting = { handle: ++handles, step };
      return handles;
    },
    cancelFrame: (handle: number) => {
      if (waiting?.handle === handle) waiting = null;
    },
    get pending() {
      return waiting !== null;
    },
    next() {
      const frame = waiting;
      waiting = null;
      frame?.step();
    },
  };
}

/** A microphone test environment built from the fakes above. */
export function fakeMicTestEnv(devices = fakeMediaDevices([])) {
  const audio = fakeAudio();
  const frames = manualFrames();
  const env: MicTestEnv = {
    getUserMedia: (constraints) => devices.media.getUserMedia(constraints),
    createAudioContext: () => audio.context,
    requestFrame: frames.requestFrame,
    cancelFrame: frames.cancelFrame,
  };
  return { env, audio, frames, devices };
}

/** A frame of 512 unsigned 8-bit samples around silence with one swing of `peak`. */
export function frameWithPeak(peak: number, sign: 1 | -1 = 1): number[] {
  const frame = new Array<number>(512).fill(128);
  frame[100] = 128 + sign * peak;
  return frame;
}
