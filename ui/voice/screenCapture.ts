/** The display-capture request of a screen share and the rule that keeps cancellations silent. */
import type { CaptureTarget, ScreenQuality, ScreenShareOptions } from "./types";

const RESOLUTIONS: Record<Exclude<ScreenQuality, "auto">, { width: number; height: number }> = {
  "480p": { width: 854, height: 480 },
  "720p": { width: 1280, height: 720 },
  "1080p": { width: 1920, height: 1080 },
  "1440p": { width: 2560, height: 1440 },
};

/** The pixel size a quality stands for; none for `auto`. */
export function resolutionFor(quality: ScreenQuality): { width: number; height: number } | null {
  return quality === "auto" ? null : (RESOLUTIONS[quality] ?? null);
}

/** The capture request: ideal size and rate, system audio, never this window itself. */
export function displayMediaRequest(
  options: ScreenShareOptions,
  target?: CaptureTarget,
): DisplayMediaStreamOptions & Record<string, unknown> {
  const size = resolutionFor(options.quality);
  const video: MediaTrackConstraints = size
    ? {
        width: { ideal: size.width },
        height: { ideal: size.height },
        frameRate: { ideal: options.fps },
      }
    : { frameRate: { ideal: options.fps } };
  return {
    video,
    audio: options.audio,
    systemAudio: options.audio ? "include" : "exclude",
    selfBrowserSurface: "exclude",
    // A window share must not be able to fall back to a whole screen.
    ...(target?.kind === "window" ? { monitorTypeSurfaces: "exclude" } : {}),
  };
}

/**
 * Captures per `options`; fails with "источник не вернул видео" when the capture holds
 * no video. The video's content hint favours motion at 30 fps and more, detail below.
 */
export async function captureScreen(
  getDisplayMedia: (constraints: DisplayMediaStreamOptions) => Promise<MediaStream>,
  options: ScreenShareOptions,
  target?: CaptureTarget,
): Promise<MediaStream> {
  const stream = await getDisplayMedia(displayMediaRequest(options, target));
  const [video] = stream.getVideoTracks();
  if (!video) {
    stream.getTracks().forEach((track) => track.stop());
    throw new Error("источник не вернул видео");
  }
  video.contentHint = options.fps >= 30 ? "motion" : "detail";
  return stream;
}

const CANCELLED = ["cancel", "denied", "permission", "notallowed", "aborterror"];

/** Whether a failure means the user cancelled or refused (no message for that). */
export function isCancellation(message: string): boolean {
  const lower = message.toLowerCase();
  return CANCELLED.some((word) => lower.includes(word));
}
