/**
 * Uploads a pending file to the service so every member can fetch it. A service without
 * the upload operation answers 404 or 405: the file then keeps its local reference.
 */
import { API_BASE } from "../../config";
import type { FetchFn } from "../../api/request";

export type Uploader = (file: Blob, name: string, token: string) => Promise<string | null>;

const ABSENT = new Set([404, 405, 501]);

export function createUploader(
  base: string = API_BASE,
  fetchFn: FetchFn = (input, init) => globalThis.fetch(input, init),
): Uploader {
  return async (file, name, token) => {
    const response = await fetchFn(`${base}/uploads`, {
      method: "POST",
      headers: {
        Authorization: `Bearer ${token}`,
        "Content-Type": file.type || "application/octet-stream",
        "X-File-Name": encodeURIComponent(name),
      },
      body: file,
    });
    if (ABSENT.has(response.status)) return null;
    const body: unknown = await response.json().catch(() => null);
    if (!response.ok) {
      const message = (body as { error?: { message?: unknown } } | null)?.error?.message;
      throw new Error(typeof message === "string" ? message : `HTTP ${response.status}`);
    }
    const url = (body as { storage_url?: unknown } | null)?.storage_url;
    if (typeof url !== "string") throw new Error("HTTP " + response.status);
    // The service answers with its own path; members resolve it against the service.
    return new URL(url, base + "/").href;
  };
}
