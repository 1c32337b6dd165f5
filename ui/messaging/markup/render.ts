import { isSpace as isSpaceLive, skipSpaces as skipSpacesLive } from "./chars";
import { InlineParser } from "./inline";
import type { BlockNode, ListItem, MarkupNode } from "./nodes";
import type { TimestampClock } from "./timestamp";

// Called for every line, so read once: a module loader that keeps imports live through
// getters (the test and benchmark runner's does) would look each one up at every call.
const isSpace = isSpaceLive;
const skipSpaces = skipSpacesLive;

const BREAK: BlockNode = Object.freeze({ kind: "break" });

/**
 * Blocks read with their markup; the rest of a longer text is one plain run, as it is
 * once the inline pass has made all the runs it may (`MAX_RUNS`).
 */
export const MAX_BLOCKS = 1_000;

const FENCE_OPEN = /^```([\p{L}\p{Nd}_.+-]*)\s*$/u;
const FENCE_CLOSE = /^```\s*$/;

const IDLE: TimestampClock = { now: 0 };
const NO_NODES: MarkupNode[] = [];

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
  return pass.run(text, { now, timeZone: options.timeZone });
}

/**
 * The block pass: one line at a time, each line found by the next line feed. A line runs
 * from `start` to `end` (its line feed, or the end of the text on the last line).
 */
class BlockPass {
  private readonly inline = new InlineParser();
  private text = "";
  private out: MarkupNode[] = [];
  /** Start of the line the pass reads next; past the end of the text when none is left. */
  private start = 0;
  private end = 0;

  /**
   * The elements of one text. The pass and its inline parser serve every message in
   * turn: reading a text never starts reading another, so one of each is enough.
   */
  run(text: string, clock: TimestampClock): MarkupNode[] {
    this.text = text;
    this.out = [];
    this.start = this.end = 0;
    this.inline.start(text, clock);
    for (let blocks = 0; this.start <= text.length; blocks++) {
      if (blocks === MAX_BLOCKS || this.inline.full) {
        // The rest of a huge text shows as it was written, one plain run: its elements
        // would cost more to build and draw than any reader gains from them.
        this.out.push(text.slice(this.start));
        break;
      }
      this.end = lineEnd(text, this.start);
      this.block();
    }
    const out = this.out;
    // Nothing of this text is kept once it is read.
    this.text = "";
    this.out = NO_NODES;
    this.inline.start("", IDLE);
    // A list grown by pushing keeps room to grow; a short one is copied to its own size,
    // for elements may be kept a long time (texts are parsed once).
    switch (out.length) {
      case 1:
        return [out[0]];
      case 2:
        return [out[0], out[1]];
      default:
        return out;
    }
  }

  /** Goes on to the line after the current one. */
  private next(): void {
    this.start = this.end + 1;
  }

  /** Whether the current line is the last of the text. */
  private get last(): boolean {
    return this.end === this.text.length;
  }

  /** Reads the block starting at the current line; leaves the pass on the line after it. */
  private block(): void {
    const { text, start, end, inline, out } = this;
    const first = text.charCodeAt(start);

    if (first === 0x60 /* ` */ && text.startsWith("```", start)) {
      const fence = FENCE_OPEN.exec(text.slice(start, end));
      if (fence) return this.codeBlock(fence[1]);
    }
    if (first === 0x23 /* # */) {
      let hashes = 1;
      while (hashes < 3 && text.charCodeAt(start + hashes) === 0x23) hashes++;
      const rest = restAfterSpaces(text, start + hashes, end);
      if (rest >= 0) {
        const level = hashes as 1 | 2 | 3;
        out.push({ kind: "heading", level, children: inline.parse(rest, end) });
        return this.next();
      }
    }
    if (first === 0x2d /* - */ && text.charCodeAt(start + 1) === 0x23 /* # */) {
      const rest = restAfterSpaces(text, start + 2, end);
      if (rest >= 0) {
        out.push({ kind: "subtext", children: inline.parse(rest, end) });
        return this.lineBreak();
      }
    }
    const item = this.listItemStart(start, end);
    if (item >= 0) return this.list(item);
    if (first === 0x3e /* > */) {
      const rest = text.charCodeAt(start + 1) === 0x20 ? start + 2 : start + 1;
      out.push({ kind: "quote", children: inline.parse(Math.min(rest, end), end) });
      return this.lineBreak();
    }
    inline.parseInto(start, end, out);
    this.lineBreak();
  }

  /** A line break after the current line unless it is the last; then the next line. */
  private lineBreak(): void {
    if (!this.last) this.out.push(BREAK);
    this.next();
  }

  /** Lines up to the closing fence, or to the end of the text when none closes it. */
  private codeBlock(language: string): void {
    const text = this.text;
    const bodyStart = this.end + 1;
    // Where the body's last line ends; -1 while it has none.
    let bodyEnd = -1;
    for (this.next(); this.start <= text.length; this.next()) {
      this.end = lineEnd(text, this.start);
      if (
        text.startsWith("```", this.start) &&
        FENCE_CLOSE.test(text.slice(this.start, this.end))
      ) {
        // The closing line is consumed, with no line break after the block.
        this.next();
        break;
      }
      bodyEnd = this.end;
    }
    const body = bodyEnd < 0 ? "" : text.slice(bodyStart, bodyEnd);
    this.out.push({ kind: "codeBlock", text: body, language });
  }

  /** Consecutive items of the first line's kind, numbered from 1 when ordered. */
  private list(first: number): void {
    const text = this.text;
    const ordered = this.ordered;
    const items: ListItem[] = [];
    let item = first;
    for (;;) {
      items.push(this.listItem(item, this.end));
      this.next();
      if (this.start > text.length) break;
      this.end = lineEnd(text, this.start);
      item = this.listItemStart(this.start, this.end);
      if (item < 0 || this.ordered !== ordered || this.inline.full) break;
    }
    this.out.push({ kind: "list", ordered, items });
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
      const mark = text.charCodeAt(start + 1);
      if (mark === 0x20 || mark === 0x78 || mark === 0x58 /* space x X */) {
        const rest = skipSpaces(text, start + 3, end);
        return { checked: mark !== 0x20, children: this.inline.parse(rest, end) };
      }
    }
    return { checked: null, children: this.inline.parse(start, end) };
  }

  /** Whether the list item last tested by `listItemStart` is ordered. */
  private ordered = false;

  /**
   * Where the item text of the line `[start, end)` starts when the line is a list item
   * (its kind left in `ordered`), or -1.
   */
  private listItemStart(start: number, end: number): number {
    const text = this.text;
    const marker = skipSpaces(text, start, end);
    const code = text.charCodeAt(marker);
    let after: number;
    if (code === 0x2d || code === 0x2a || code === 0x2b /* - * + */) {
      after = marker + 1;
      this.ordered = false;
    } else {
      let i = marker;
      while (i < end && text.charCodeAt(i) >= 0x30 && text.charCodeAt(i) <= 0x39) i++;
      const delimiter = text.charCodeAt(i);
      if (i === marker || !(delimiter === 0x2e || delimiter === 0x29) /* . ) */) return -1;
      after = i + 1;
      this.ordered = true;
    }
    if (after >= end || !isSpace(text.charCodeAt(after))) return -1;
    return skipSpaces(text, after, end);
  }
}

const pass = new BlockPass();

/** Where the line starting at `start` ends: its line feed, or the end of the text. */
function lineEnd(text: string, start: number): number {
  const feed = text.indexOf("\n", start);
  return feed < 0 ? text.length : feed;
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
