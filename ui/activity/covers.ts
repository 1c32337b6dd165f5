/**
 * Whether the service's cover picture belongs to the detected game: the service's name
 * for it must match the table's title, ignoring letter case, punctuation and spacing.
 */

/** Lower case, with everything but a–z, 0–9 and Cyrillic letters removed. */
export function normaliseGameName(name: string): string {
  return name
    .toLowerCase()
    .replace(/[^a-z0-9а-яё]/g, "")
    .trim();
}

/**
 * The lookup's name matches the title when neither is empty once normalised and the two
 * are equal or one contains the other.
 */
export function gameNamesMatch(lookupName: string, title: string): boolean {
  if (lookupName === "") return false;
  const a = normaliseGameName(lookupName);
  const b = normaliseGameName(title);
  return a !== "" && b !== "" && (a === b || a.includes(b) || b.includes(a));
}

/**
 * The cover address of a lookup answer, accepted only when the answer's name matches the
 * title and the address is plain http(s) (it goes into an image's `src`).
 */
export function acceptedCover(answer: unknown, title: string): string | null {
  if (typeof answer !== "object" || answer === null) return null;
  const { name, cover_url: cover } = answer as { name?: unknown; cover_url?: unknown };
  const lookupName = typeof name === "string" ? name.trim() : "";
  if (typeof cover !== "string" || !gameNamesMatch(lookupName, title)) return null;
  const url = cover.trim();
  return /^https?:\/\/[^\s"'()\\]+$/i.test(url) ? url : null;
}
