/** Build-time settings, fixed by the web build (see vite.config.ts). */

declare const __ZELVO_API_BASE__: string;
declare const __ZELVO_API_SAME_ORIGIN__: boolean;
declare const __ZELVO_INVITE_HOST__: string;
declare const __ZELVO_VERSION__: string;

/** Product version shown to the user and compared by the updater. */
export const APP_VERSION: string = __ZELVO_VERSION__;

/** Host of short invite links, e.g. `zelvo.gg/abc`. */
export const INVITE_LINK_HOST: string = __ZELVO_INVITE_HOST__;

/**
 * Chooses the service origin: the page's own origin when the build asks for it and the
 * page came over http(s) (zelvo-server serving browsers), else the build's fixed URL
 * (always the case inside the desktop host, whose origin is `zelvo://localhost`).
 */
export function resolveServiceOrigin(
  fixed: string,
  sameOrigin: boolean,
  pageOrigin: string | undefined,
): string {
  if (sameOrigin && pageOrigin && /^https?:\/\//.test(pageOrigin)) return pageOrigin;
  return fixed.replace(/\/+$/, "");
}

/** Service origin without a trailing slash, e.g. `https://zelvo.app`. */
export const SERVICE_ORIGIN: string = resolveServiceOrigin(
  __ZELVO_API_BASE__,
  __ZELVO_API_SAME_ORIGIN__,
  typeof window === "undefined" ? undefined : window.location.origin,
);

/** Base of every REST address. */
export const API_BASE: string = `${SERVICE_ORIGIN}/api/v1`;

/** Realtime endpoint: the service origin with http→ws and https→wss. */
export function realtimeBase(origin: string): string {
  return `${origin.replace(/^http/, "ws")}/ws`;
}

/** Realtime address of the service (`wss://…/ws` for an https service). */
export const REALTIME_URL: string = realtimeBase(SERVICE_ORIGIN);
