/**
 * The audio devices the tab offers: asked for once with the microphone (whose tracks stop
 * at once; the permission is what the labels need), then listed again whenever the set
 * of devices changes, until the tab closes.
 */

/** What the tab needs of the environment's media devices. */
export type MediaDevicesLike = Pick<
  MediaDevices,
  "getUserMedia" | "enumerateDevices" | "addEventListener" | "removeEventListener"
>;

export interface AudioDevice {
  id: string;
  label: string;
}

export interface AudioDeviceLists {
  inputs: AudioDevice[];
  outputs: AudioDevice[];
}

export const NO_DEVICES: AudioDeviceLists = Object.freeze({ inputs: [], outputs: [] });

const UNNAMED = { audioinput: "Микрофон ", audiooutput: "Динамик " } as const;

/** A device's label, or the kind's word and the first six characters of its id. */
export function deviceLabel(
  kind: keyof typeof UNNAMED,
  device: Pick<MediaDeviceInfo, "deviceId" | "label">,
): string {
  return device.label || UNNAMED[kind] + device.deviceId.slice(0, 6);
}

/**
 * The audio inputs and outputs of a listing, each in the environment's order. Without
 * microphone access a listing holds placeholders with no id, which cannot be chosen.
 */
export function audioDeviceLists(devices: readonly MediaDeviceInfo[]): AudioDeviceLists {
  const of = (kind: keyof typeof UNNAMED) =>
    devices
      .filter((d) => d.kind === kind && d.deviceId !== "")
      .map((d) => ({ id: d.deviceId, label: deviceLabel(kind, d) }));
  return { inputs: of("audioinput"), outputs: of("audiooutput") };
}

export interface DeviceWatch {
  /** A listing arrived: the lists as they are now. */
  onLists: (lists: AudioDeviceLists) => void;
  /** The microphone was refused (or there is no way to ask for it). */
  onDenied: () => void;
}

/**
 * Asks for the microphone once, lists the devices on success, and lists them again on
 * every device change. Returns the way to stop: nothing is reported after it, not even a
 * listing already under way. Of two listings that overlap, the older one's answer is
 * dropped when it comes last, so the lists never go back to a former device set.
 */
export function watchAudioDevices(
  media: MediaDevicesLike | undefined,
  report: DeviceWatch,
): () => void {
  let open = true;
  let asked = 0;
  let shown = 0;
  const list = () => {
    if (!media) return;
    const mine = ++asked;
    media.enumerateDevices().then(
      (devices) => {
        if (!open || mine < shown) return;
        shown = mine;
        report.onLists(audioDeviceLists(devices));
      },
      // A failed listing keeps what is shown.
      () => undefined,
    );
  };
  if (!media) {
    report.onDenied();
    return () => undefined;
  }
  media.addEventListener("devicechange", list);
  const access = (async () => media.getUserMedia({ audio: true }))();
  access.then(
    (stream) => {
      for (const track of stream.getTracks()) track.stop();
      if (open) list();
    },
    () => {
      if (open) report.onDenied();
    },
  );
  return () => {
    open = false;
    media.removeEventListener("devicechange", list);
  };
}
