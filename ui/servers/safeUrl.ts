/** Addresses from the service go into `src` or `url()` only when they are plain http(s). */
export function imageUrl(url: string | null | undefined): string | null {
  const text = url?.trim() ?? "";
  return /^https?:\/\/[^\s"'()\\]+$/i.test(text) ? text : null;
}
