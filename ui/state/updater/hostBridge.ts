/** The updater's view of the host bridge, served by the interface's bridge wrapper. */
import { channel, invoke, isInsideHost } from "../../host/bridge";
import type { UpdateBridge } from "./hostUpdates";

export const hostBridge: UpdateBridge = {
  inHost: isInsideHost,
  invoke: (command, args) => invoke(command, args),
  channel(onmessage) {
    const opened = channel(onmessage);
    // Passed among a command's arguments, a channel travels as its id.
    return { toJSON: () => ({ __channel: opened.id }), close: () => opened.close() };
  },
};
