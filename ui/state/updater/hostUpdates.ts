/**
 * The host's two update operations as promises. The host answers each command at once
 * and sends the outcome later through a `reply` channel as `{ok}` or `{error}`, because
 * the work runs on its background workers (see the host's update_commands.h).
 */

/** The few bridge primitives the updater needs. */
export interface UpdateBridge {
  /** The inside-the-host test, repeated at each use. */
  inHost(): boolean;
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  /** Opens a channel; it serialises itself when passed in a command's arguments. */
  channel(onmessage: (message: unknown) => void): BridgeChannel;
}

export interface BridgeChannel {
  toJSON(): unknown;
  close(): void;
}

/** What the check answers when a newer release exists. */
export interface UpdateDescriptor {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: unknown;
}

/** One message of a download, in the order the host sends them. */
export type DownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

/** Runs `command` and waits for the one message of its reply channel. */
function callWithReply<T>(
  bridge: UpdateBridge,
  command: string,
  args: Record<string, unknown>,
): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const reply = bridge.channel((message) => {
      reply.close();
      const outcome = (message ?? {}) as { ok?: T; error?: unknown };
      if ("ok" in outcome) resolve(outcome.ok as T);
      else reject(new Error(typeof outcome.error === "string" ? outcome.error : ""));
    });
    bridge.invoke(command, { ...args, reply }).catch((failure: unknown) => {
      reply.close();
      reject(failure);
    });
  });
}

/** Asks the host for a newer release; `null` when the running version is current. */
export function checkForUpdate(bridge: UpdateBridge): Promise<UpdateDescriptor | null> {
  return callWithReply<UpdateDescriptor | null>(bridge, "update_check", {});
}

/**
 * Downloads, verifies and installs the release of `rid`. On Windows the client ends
 * before this settles; elsewhere it resolves once the new version is in place.
 */
export async function downloadAndInstall(
  bridge: UpdateBridge,
  rid: number,
  onEvent: (event: DownloadEvent) => void = () => {},
): Promise<void> {
  const events = bridge.channel((message) => onEvent(message as DownloadEvent));
  try {
    await callWithReply<null>(bridge, "update_download_and_install", { rid, onEvent: events });
  } finally {
    events.close();
  }
}
