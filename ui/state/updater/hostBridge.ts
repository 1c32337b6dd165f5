/**
 * The updater's view of the host bridge: the global object the host injects before any
 * page script. Kept to the three primitives so it can be served by ui/host/bridge.ts.
 */
import type { BridgeChannel, UpdateBridge } from "./hostUpdates";

interface HostGlobal {
  invoke(command: string, args: unknown): Promise<unknown>;
  channel(onmessage: (message: unknown) => void): BridgeChannel;
}

const host = (): HostGlobal | undefined => (globalThis as { __zelvoHost?: HostGlobal }).__zelvoHost;

export const hostBridge: UpdateBridge = {
  inHost: () => host() !== undefined,
  invoke(command, args) {
    const h = host();
    return h ? h.invoke(command, args) : Promise.reject(new Error("host bridge is missing"));
  },
  channel(onmessage) {
    const h = host();
    if (!h) throw new Error("host bridge is missing");
    return h.channel(onmessage);
  },
};
