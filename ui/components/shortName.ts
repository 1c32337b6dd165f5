/**
 * Names shown short (channel and server names in the header, the list and the composer's
 * placeholder): at most a number of user-perceived characters, then "…". Cutting by
 * grapheme keeps an emoji, a flag or a letter with its accents whole.
 */
const graphemes = new Intl.Segmenter("ru-RU", { granularity: "grapheme" });

export function shortName(name: string, visible = 8): string {
  const parts: string[] = [];
  for (const { segment } of graphemes.segment(name)) {
    if (parts.length === visible) return parts.join("") + "…";
    parts.push(segment);
  }
  return name;
}
