/** Character tests shared by the two passes, on UTF-16 code units. */

/** Same set as the RegExp class `\s`, tested without a RegExp per character. */
export function isSpace(code: number): boolean {
  if (code < 0x80) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  return (
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

/** A character that may stand in a bare URL after its scheme. */
export function isUrlChar(code: number): boolean {
  // < > ( )
  return !(code === 0x3c || code === 0x3e || code === 0x28 || code === 0x29 || isSpace(code));
}

/** Where the run of white space starting at `from` ends (at most `end`). */
export function skipSpaces(text: string, from: number, end: number): number {
  let i = from;
  while (i < end && isSpace(text.charCodeAt(i))) i++;
  return i;
}
