import type { ChildProcess } from "node:child_process";

export interface MediaServer {
  /** The address clients connect to (ws://). */
  url: string;
  port: number;
  tcpPort: number;
  key: string;
  secret: string;
  /** livekit-server itself (scripts/media-server hands its process over). */
  process: ChildProcess;
  stop(): Promise<void>;
}

export interface MediaServerOptions {
  /** The build folder holding livekit/livekit-server. */
  build: string;
  /** First and last port of the UDP range; a random range of 100 by default. */
  udpPorts?: [number, number];
  /** "inherit" shows the server's log (level info); otherwise it is dropped. */
  log?: "inherit";
  /** Further livekit-server flags. */
  flags?: string[];
  /** Further environment variables. */
  env?: Record<string, string>;
  /** The address and key pair of an earlier server, for one that takes its place. */
  reuse?: Pick<MediaServer, "port" | "tcpPort" | "key" | "secret">;
}

/** Starts LiveKit's server on free ports with a fresh key pair, bound to 127.0.0.1. */
export function startMediaServer(options: MediaServerOptions): Promise<MediaServer>;
