import { isSpace, skipSpaces } from "./chars";
import { InlineParser } from "./inline";
import type { ListItem, MarkupNode } from "./nodes";
import type { TimestampClock } from "./timestamp";

const BREAK: MarkupNode = Object.freeze({ kind: "break" });

/** Blocks read with their markup; the rest of a longer text is one plain run. */
export const MAX_BLOCKS = 1_000;

const FENCE_OPEN = /^```([\p{L}\p{Nd}_.+-]*)\s*$/u;
const FENCE_CLOSE = /^```\s*$/;

/**
 * Turns one message text into display elements: a pure function of the text and the
 * clock (the current time and the reader's zone, for timestamps).
 */
export function renderMarkup(
  text: string,
  now: number,
  options: { timeZone?: string } = {},
): MarkupNode[] {
  if (text === "") return [];
  return new BlockPass(text, { now, timeZone: options.timeZone }).run();
}

type ListKind = "ordered" | "unordered";

class BlockPass {
  private readonly inline: InlineParser;
  /** Start of each line, and one past the end of the text as the last entry. */
  private readonly starts: number[] = [0];
  private readonly out: MarkupNode[] = [];

  constructor(
    private readonly text: string,
    clock: TimestampClock,
  ) {
    this.inline = new InlineParser(text, clock);
    for (let i = text.indexOf("\n"); i >= 0; i = text.indexOf("\n", i + 1)) {
      this.starts.push(i + 1);
    }
    this.starts.push(text.length + 1);
  }

  private get lineCount(): number {
    return this.starts.length - 1;
  }

  private lineStart(n: number): number {
    return this.starts[n];
  }

  /** End of line n, before its line feed. */
  private lineEnd(n: number): number {
    return this.starts[n + 1] - 1;
  }

  run(): MarkupNode[] {
    let n = 0;
    for (let blocks = 0; n < this.lineCount; blocks++) {
      if (blocks === MAX_BLOCKS) {
        // The rest of a huge text shows as it was written, one plain run: its elements
        // would cost more to build and draw than any reader gains from them.
        this.out.push({ kind: "text", text: this.text.slice(this.lineStart(n)) });
        break;
      }
      n = this.block(n);
    }
    return this.out;
  }

  /** Reads the block starting at line n; answers the line after it. */
  private block(n: number): number {
    const text = this.text;
    const start = this.lineStart(n);
    const end = this.lineEnd(n);
    const first = text.charCodeAt(start);

    if (text.startsWith("```", start)) {
      const fence = FENCE_OPEN.exec(text.slice(start, end));
      if (fence) return this.codeBlock(n, fence[1]);
    }
    if (first === 0x23 /* # */) {
      let hashes = 1;
      while (hashes < 3 && text.charCodeAt(start + hashes) === 0x23) hashes++;
      const rest = restAfterSpaces(text, start + hashes, end);
      if (rest >= 0) {
        const level = hashes as 1 | 2 | 3;
        this.out.push({ kind: "heading", level, children: this.inline.parse(rest, end) });
        return n + 1;
      }
    }
    if (first === 0x2d /* - */ && text.charCodeAt(start + 1) === 0x23 /* # */) {
      const rest = restAfterSpaces(text, start + 2, end);
      if (rest >= 0) {
        this.out.push({ kind: "subtext", children: this.inline.parse(rest, end) });
        return this.lineBreak(n);
      }
    }
    const kind = listKind(text, start, end);
    if (kind !== null) return this.list(n, kind.kind);
    if (first === 0x3e /* > */) {
      const rest = text.charCodeAt(start + 1) === 0x20 ? start + 2 : start + 1;
      this.out.push({ kind: "quote", children: this.inline.parse(Math.min(rest, end), end) });
      return this.lineBreak(n);
    }
    this.inline.parseInto(start, end, this.out);
    return this.lineBreak(n);
  }

  private lineBreak(n: number): number {
    if (n + 1 < this.lineCount) this.out.push(BREAK);
    return n + 1;
  }

  /** Lines up to the closing fence, or to the end of the text when none closes it. */
  private codeBlock(n: number, language: string): number {
    const text = this.text;
    let close = n + 1;
    while (
      close < this.lineCount &&
      !(
        text.startsWith("```", this.lineStart(close)) &&
        FENCE_CLOSE.test(text.slice(this.lineStart(close), this.lineEnd(close)))
      )
    ) {
      close++;
    }
    const body = close > n + 1 ? text.slice(this.lineStart(n + 1), this.lineEnd(close - 1)) : "";
    this.out.push({ kind: "codeBlock", text: body, language });
    return close + 1;
  }

  /** Consecutive items of the first line's kind, numbered from 1 when ordered. */
  private list(n: number, kind: ListKind): number {
    const items: ListItem[] = [];
    let line = n;
    for (; line < this.lineCount; line++) {
      const start = this.lineStart(line);
      const end = this.lineEnd(line);
      const item = listKind(this.text, start, end);
      if (item === null || item.kind !== kind) break;
      items.push(this.listItem(item.text, end));
    }
    this.out.push({ kind: "list", ordered: kind === "ordered", items });
    return line;
  }

  /** An item, with a read-only task box when it starts with `[ ]`, `[x]` or `[X]`. */
  private listItem(start: number, end: number): ListItem {
    const text = this.text;
    if (
      text.charCodeAt(start) === 0x5b /* [ */ &&
      text.charCodeAt(start + 2) === 0x5d /* ] */ &&
      start + 3 < end &&
      isSpace(text.charCodeAt(start + 3))
    ) {
      const mark = text[start + 1];
      if (mark === " " || mark === "x" || mark === "X") {
        const rest = skipSpaces(text, start + 3, end);
        return { checked: mark !== " ", children: this.inline.parse(rest, end) };
      }
    }
    return { checked: null, children: this.inline.parse(start, end) };
  }
}

/**
 * After a heading's or subtext's marker at `from`: at least one white space, then at least
 * one more character. Answers where the rest starts (after the run of white space, or on
 * the last white space when the line ends in it), or -1 when the line is not of that kind.
 */
function restAfterSpaces(text: string, from: number, end: number): number {
  if (from >= end || !isSpace(text.charCodeAt(from))) return -1;
  const rest = skipSpaces(text, from, end);
  if (rest < end) return rest;
  return end - from >= 2 ? end - 1 : -1;
}

/** Whether a line is a list item, of which kind, and where its text starts. */
function listKind(
  text: string,
  start: number,
  end: number,
): { kind: ListKind; text: number } | null {
  const marker = skipSpaces(text, start, end);
  const code = text.charCodeAt(marker);
  let after: number;
  let kind: ListKind;
  if (code === 0x2d || code === 0x2a || code === 0x2b /* - * + */) {
    after = marker + 1;
    kind = "unordered";
  } else {
    let i = marker;
    while (i < end && text.charCodeAt(i) >= 0x30 && text.charCodeAt(i) <= 0x39) i++;
    const delimiter = text.charCodeAt(i);
    if (i === marker || !(delimiter === 0x2e || delimiter === 0x29) /* . ) */) return null;
    after = i + 1;
    kind = "ordered";
  }
  if (after >= end || !isSpace(text.charCodeAt(after))) return null;
  return { kind, text: skipSpaces(text, after, end) };
}
