/**
 * The microphone test: the chosen microphone feeds an analyser (nothing is played back)
 * and every display frame turns its loudest sample into a level of 0–100.
 */

/** Samples read per frame; the analyser's window is twice as long. */
const SAMPLES = 256;
const FFT_SIZE = 512;

/**
 * The level of one frame of unsigned 8-bit samples (silence is 128): the largest swing
 * from silence, scaled so that a swing of 128 / 1.4 already fills the bar.
 */
export function levelOf(samples: ArrayLike<number>): number {
  let peak = 0;
  for (let i = 0; i < samples.length; i++) peak = Math.max(peak, Math.abs(samples[i] - 128));
  return Math.min(100, Math.round((peak / 128) * 140));
}

/** The parts of an audio context the test uses. */
export interface AudioContextLike<A extends AnalyserLike = AnalyserLike> {
  readonly state: string;
  createMediaStreamSource(stream: MediaStream): { connect(node: A): unknown };
  createAnalyser(): A;
  resume(): Promise<void>;
  close(): Promise<void>;
}

export interface AnalyserLike {
  fftSize: number;
  getByteTimeDomainData(into: Uint8Array): void;
}

export interface MicTestEnv<A extends AnalyserLike = AnalyserLike> {
  getUserMedia: (constraints: MediaStreamConstraints) => Promise<MediaStream>;
  createAudioContext: () => AudioContextLike<A>;
  requestFrame: (step: () => void) => number;
  cancelFrame: (handle: number) => void;
}

/** What the capture asks for: exactly the chosen microphone, or the default one. */
export const micTestConstraints = (deviceId: string | undefined): MediaStreamConstraints => ({
  audio: deviceId ? { deviceId: { exact: deviceId } } : true,
});

export interface MicTestReport {
  /** Called once per display frame with the frame's level. */
  onLevel: (level: number) => void;
  /** The microphone could not be captured. */
  onDenied: () => void;
}

/**
 * Starts a test on `deviceId` (the default microphone when absent). Returns the way to
 * stop it, which also works while the capture is still being granted: a capture that
 * arrives after the stop is released at once.
 */
export function startMicTest<A extends AnalyserLike>(
  env: MicTestEnv<A>,
  deviceId: string | undefined,
  report: MicTestReport,
): () => void {
  let stopped = false;
  let release = () => undefined as void;
  (async () => env.getUserMedia(micTestConstraints(deviceId)))().then(
    (stream) => {
      const stopTracks = () => stream.getTracks().forEach((track) => track.stop());
      if (stopped) return stopTracks();
      let context: AudioContextLike<A>;
      try {
        context = env.createAudioContext();
      } catch {
        stopTracks();
        report.onDenied();
        return;
      }
      const analyser = context.createAnalyser();
      analyser.fftSize = FFT_SIZE;
      context.createMediaStreamSource(stream).connect(analyser);
      // A context made outside a user gesture may start suspended.
      if (context.state === "suspended") void context.resume().catch(() => undefined);
      const samples = new Uint8Array(SAMPLES);
      let frame = 0;
      const step = () => {
        analyser.getByteTimeDomainData(samples);
        report.onLevel(levelOf(samples));
        frame = env.requestFrame(step);
      };
      frame = env.requestFrame(step);
      release = () => {
        env.cancelFrame(frame);
        stopTracks();
        void context.close().catch(() => undefined);
      };
    },
    () => {
      if (!stopped) report.onDenied();
    },
  );
  return () => {
    if (stopped) return;
    stopped = true;
    release();
  };
}

/** Starts a test on a microphone (the default one when absent); returns the way to stop it. */
export type MicTestStart = (deviceId: string | undefined, report: MicTestReport) => () => void;

/** The test on the browser's own microphone, audio context and display frames. */
export function browserMicTest(): MicTestStart | null {
  const devices = globalThis.navigator?.mediaDevices;
  const Context = globalThis.AudioContext;
  if (!devices || typeof Context !== "function") return null;
  const env: MicTestEnv<AnalyserNode> = {
    getUserMedia: (constraints) => devices.getUserMedia(constraints),
    createAudioContext: () => new Context(),
    requestFrame: (step) => requestAnimationFrame(step),
    cancelFrame: (handle) => cancelAnimationFrame(handle),
  };
  return (deviceId, report) => startMicTest(env, deviceId, report);
}
