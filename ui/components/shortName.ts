/**
 * Names shown short (channel and server names in the header, the list and the composer's
 * placeholder): at most a number of user-perceived characters, then "…". Cutting by
 * grapheme keeps an emoji, a flag or a letter with its accents whole.
 */
// Made for the first name that may need cutting: the engine loads its break rules then,
// not while the first screens are drawn (most names are short).
let graphemes: Intl.Segmenter | null = null;

export function shortName(name: string, visible = 8): string {
  // Every character takes at least one UTF-16 unit: a name of no more units is whole.
  if (name.length <= visible) return name;
  graphemes ??= new Intl.Segmenter("ru-RU", { granularity: "grapheme" });
  const parts: string[] = [];
  for (const { segment } of graphemes.segment(name)) {
    if (parts.length === visible) return parts.join("") + "…";
    parts.push(segment);
  }
  return name;
}
