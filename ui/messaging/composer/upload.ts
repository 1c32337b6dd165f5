/**
 * Uploads a pending file to the service so every member can fetch it. Any refusal,
 * including a service without the upload operation, is an error with the service's text
 * (or "HTTP " and the status).
 */
import { API_BASE } from "../../config";
import { reach, type FetchFn } from "../../api/request";

export type Uploader = (file: Blob, name: string, token: string) => Promise<string>;

export function createUploader(
  base: string = API_BASE,
  fetchFn: FetchFn = (input, init) => globalThis.fetch(input, init),
): Uploader {
  return async (file, name, token) => {
    const response = await reach(fetchFn, `${base}/uploads`, {
      method: "POST",
      headers: {
        Authorization: `Bearer ${token}`,
        "Content-Type": file.type || "application/octet-stream",
        "X-File-Name": encodeURIComponent(name),
      },
      body: file,
    });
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
