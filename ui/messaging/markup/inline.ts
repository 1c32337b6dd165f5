import { isSpace as isSpaceLive, isUrlChar as isUrlCharLive } from "./chars";
import type { Inline, InlineNode, MarkupNode, Runs } from "./nodes";
import { parseTimestamp as parseTimestampLive, type TimestampClock } from "./timestamp";

// Called per character or per opener, so read once: a module loader that keeps imports
// live through getters (the test and benchmark runner's does) would look each one up at
// every call, which makes a text full of URLs or timestamps a third slower there.
const isSpace = isSpaceLive;
const isUrlChar = isUrlCharLive;
const parseTimestamp = parseTimestampLive;

const STAR = 0x2a;
const LESS = 0x3c;
const UPPER_H = 0x48;
const BRACKET = 0x5b;
const BACKTICK = 0x60;
const LOWER_H = 0x68;
const BAR = 0x7c;
const TILDE = 0x7e;

const SLASH = 0x2f;

/** The characters an opener can start with; every other character is plain at once. */
const OPENS = new Uint8Array(128);
for (const code of [STAR, LESS, UPPER_H, BRACKET, BACKTICK, LOWER_H, BAR, TILDE]) OPENS[code] = 1;

/**
 * Where an opener may start, or a line feed: the characters of `OPENS`, but an `h` only
 * where a scheme follows it (letter case aside, as for bare URLs; without the `u` flag
 * the case of ASCII letters only is ignored).
 */
const CANDIDATE = /[`*<[|~\n]|https?:\/\//gi;

/**
 * What ends a masked link's label (`]`, or a line feed: no label spans lines) and what
 * ends its target (white space, the same set as `isSpace`, or `)`). Past its first few
 * characters a look-ahead may cross the rest of a long line, which the RegExp engine's
 * own scan does many times quicker than a loop over the characters.
 */
const LABEL_STOP = /[\]\n]/g;
const TARGET_STOP = /[\s)]/g;

/**
 * Timestamps made for one message text; once they are made, the rest of the text shows as
 * written, as past `MAX_RUNS`. Each costs the platform's date formatting, and the 4,000
 * characters the composer lets through hold at most 800 of them.
 */
export const MAX_TIMESTAMPS = 1_000;

/** How many plain characters are passed one by one before `CANDIDATE` is asked. */
const NEAR = 4;

/** How many characters of a label or a target are read one by one before their RegExp. */
const NEAR_STOP = 32;

/**
 * Runs (plain or formatted, at any depth) made for one message text with their markup;
 * once they are made, the rest of the text shows as written. The 4,000 characters the
 * composer lets through make at most about 3,000; a hostile message of 100 KB could make
 * 75,000, whose building, collection and drawing would hold a list for many frames.
 */
export const MAX_RUNS = 10_000;

/**
 * Empty runs are all alike, and a text of many (a long line of backticks or stars) would
 * otherwise make one element per pair: one of each kind serves them all (elements are
 * never changed once made).
 */
const EMPTY_CODE: InlineNode = Object.freeze({ kind: "code", text: "" });
const EMPTY = {
  bold: Object.freeze({ kind: "bold", children: "" }),
  italic: Object.freeze({ kind: "italic", children: "" }),
  strike: Object.freeze({ kind: "strike", children: "" }),
  spoiler: Object.freeze({ kind: "spoiler", children: "" }),
} satisfies Record<string, InlineNode>;

function isPlain(code: number): boolean {
  return code > TILDE || OPENS[code] === 0;
}

/**
 * The inline pass over parts of one message text. Each part (a line, a heading's rest, a
 * list item, the inside of a run) is walked as a separate text between two positions, so
 * nothing is copied but the output's own strings.
 *
 * One left-to-right walk finds the first opener: the first position where a construct
 * starts is the smallest of the positions each kind of opener would be found at. A run's
 * inside is walked as its own text and the walk goes on after the run, so every character
 * is looked at about once as a possible opener; a closer is the next occurrence of its
 * marker, and such searches start at distinct markers, so each marker's searches together
 * cross the text about once. A masked link's look-ahead remembers its last answers
 * (below), which keeps a line full of `[` linear too.
 */
export class InlineParser {
  /**
   * The runs found so far of the text being walked: the first alone, then all of them in
   * an array once there is a second (or the block pass's own list, for a plain line).
   * Most texts are one plain run, which so needs no array at all.
   */
  private first: Inline | null = null;
  private runs: MarkupNode[] | null = null;
  /** Runs made so far for the current message text. */
  private made = 0;
  /** Timestamps made so far for the current message text. */
  private stamps = 0;

  /** For every position from `labelFrom` to `labelStop`: the next `]` or line feed. */
  private labelFrom = 0;
  private labelStop = -1;
  /** For every position from `targetFrom` to `targetStop`: the next white space or `)`. */
  private targetFrom = 0;
  private targetStop = -1;

  private text = "";
  private clock: TimestampClock = { now: 0 };

  constructor(text = "", clock: TimestampClock = { now: 0 }) {
    this.start(text, clock);
  }

  /**
   * Sets the parser to a new message text. One parser serves message after message, so a
   * list of short messages costs no parser per message.
   */
  start(text: string, clock: TimestampClock): void {
    this.text = text;
    this.clock = clock;
    this.labelFrom = this.targetFrom = 0;
    this.labelStop = this.targetStop = -1;
    this.first = this.runs = null;
    this.made = this.stamps = 0;
  }

  /**
   * Whether the current text has made all the runs or timestamps it may; the rest shows
   * as written.
   */
  get full(): boolean {
    return this.made >= MAX_RUNS || this.stamps >= MAX_TIMESTAMPS;
  }

  /** The runs of `text[start, end)`, formatted as one text of the pass. */
  parse(start: number, end: number): Runs {
    const { first, runs } = this;
    this.first = this.runs = null;
    this.walk(start, end);
    const found = this.runs as Inline[] | null;
    const only = this.first;
    this.first = first;
    this.runs = runs;
    if (found !== null) return found;
    if (only === null) return "";
    return typeof only === "string" ? only : [only];
  }

  /** As `parse`, appending the runs to `out` (the block pass's own list, for plain lines). */
  parseInto(start: number, end: number, out: MarkupNode[]): void {
    const { first, runs } = this;
    this.first = null;
    this.runs = out;
    this.walk(start, end);
    this.first = first;
    this.runs = runs;
  }

  private push(run: Inline): void {
    this.made++;
    if (this.runs !== null) this.runs.push(run);
    else if (this.first === null) this.first = run;
    else this.runs = [this.first, run];
  }

  private walk(start: number, end: number): void {
    const text = this.text;
    // Plain characters not yet emitted start here; a failed `<t:` stays part of them.
    let plain = start;
    let p = start;

    walk: while (p < end) {
      let code = text.charCodeAt(p);
      if (isPlain(code)) {
        // A few plain characters are passed here. Past them, the next place an opener may
        // start is found by the RegExp engine's own scan, many times quicker than a loop
        // over the characters though slower to start. It never reads far past `end`: it
        // stops at the latest at the line's end (no text spans lines) or at what closes
        // this text (a run's closing marker, or the scheme just after a link's label).
        const near = p + NEAR < end ? p + NEAR : end;
        do p++;
        while (p < near && isPlain(text.charCodeAt(p)));
        if (p === end) break;
        if (p === near) {
          CANDIDATE.lastIndex = p;
          if (!CANDIDATE.test(text)) break;
          const after = CANDIDATE.lastIndex;
          if (text.charCodeAt(after - 1) !== SLASH) p = after - 1;
          else p = after - ((text.charCodeAt(after - 4) | 0x20) === 0x73 ? 8 : 7);
          if (p >= end) break;
        }
        code = text.charCodeAt(p);
      }
      // Past either bound, the rest of this text (and so of the message) stays as written.
      if (this.made >= MAX_RUNS || this.stamps >= MAX_TIMESTAMPS) break;
      // Each case either moves on (`continue`), ends the text as written (`break walk`:
      // an opener without its closer leaves everything from `plain` on as it stands), or
      // emits the plain text before the run and then the run, leaving `p` after it.
      switch (code) {
        case BACKTICK: {
          const close = text.indexOf("`", p + 1);
          if (close < 0 || close >= end) break walk;
          this.flush(plain, p);
          this.push(
            close === p + 1 ? EMPTY_CODE : { kind: "code", text: text.slice(p + 1, close) },
          );
          p = plain = close + 1;
          continue;
        }
        case BRACKET: {
          const close = this.maskedLink(p, end);
          if (close < 0) {
            // Every later `[` before the same `]` shares its label's end and target, and
            // fails too: a line of them is passed here rather than opener by opener.
            const stop = this.labelStop < end ? this.labelStop : end;
            do p++;
            while (p < stop && text.charCodeAt(p) === BRACKET);
            continue;
          }
          this.flush(plain, p);
          const bracket = this.labelStop;
          const label = this.parse(p + 1, bracket);
          this.push({ kind: "link", href: text.slice(bracket + 2, close), children: label });
          p = plain = close + 1;
          continue;
        }
        case LOWER_H:
        case UPPER_H: {
          const scheme = schemeLength(text, p);
          if (scheme === 0 || p + scheme >= end || !isUrlChar(text.charCodeAt(p + scheme))) {
            break;
          }
          let stop = p + scheme + 1;
          while (stop < end && isUrlChar(text.charCodeAt(stop))) stop++;
          while (isTrailingPunctuation(text.charCodeAt(stop - 1))) stop--;
          this.flush(plain, p);
          const url = text.slice(p, stop);
          this.push({ kind: "link", href: url, children: url });
          p = plain = stop;
          continue;
        }
        case STAR: {
          if (p + 1 < end && text.charCodeAt(p + 1) === STAR) {
            if (!this.pair("bold", "**", plain, p, end)) break walk;
            p = plain = this.after;
            continue;
          }
          // A single star is one with no star beside it inside this text.
          if (p > start && text.charCodeAt(p - 1) === STAR) break;
          const close = text.indexOf("*", p + 1);
          if (close < 0 || close >= end) break walk;
          this.flush(plain, p);
          const children = this.parse(p + 1, close);
          this.push(children === "" ? EMPTY.italic : { kind: "italic", children });
          p = plain = close + 1;
          continue;
        }
        case TILDE:
        case BAR: {
          if (p + 1 >= end || text.charCodeAt(p + 1) !== code) break;
          const found =
            code === TILDE
              ? this.pair("strike", "~~", plain, p, end)
              : this.pair("spoiler", "||", plain, p, end);
          if (!found) break walk;
          p = plain = this.after;
          continue;
        }
        case LESS: {
          if (p + 3 > end || text.charCodeAt(p + 1) !== 0x74 || text.charCodeAt(p + 2) !== 0x3a) {
            break; // not `<t:`
          }
          // Digits, then `>` or `:`, or this is no timestamp: the opener and its digits are
          // passed here (no digit opens anything) without asking the full reader.
          let digits = p + 3;
          while (digits < end && isDigit(text.charCodeAt(digits))) digits++;
          const next = digits < end ? text.charCodeAt(digits) : 0;
          if (digits === p + 3 || (next !== 0x3e && next !== 0x3a) /* > : */) {
            p = digits;
            continue;
          }
          const stamp = parseTimestamp(text, p, end, this.clock);
          if (stamp === null) {
            // Only the three characters of the opener are passed; what follows is read on.
            p += 3;
            continue;
          }
          this.stamps++;
          this.flush(plain, p);
          this.push(stamp.node);
          p = plain = stamp.end;
          continue;
        }
      }
      p++;
    }
    this.flush(plain, end);
  }

  /** Emits `text[from, to)` as a plain run unless it is empty. */
  private flush(from: number, to: number): void {
    if (to > from) this.push(this.text.slice(from, to));
  }

  /** Where the text goes on after the run `pair` last emitted. */
  private after = 0;

  /**
   * A run between two equal two-character markers, the first at `d`: emits it (and the
   * plain text before it) and answers true, or answers false when no marker closes it.
   */
  private pair(
    kind: "bold" | "strike" | "spoiler",
    marker: string,
    plain: number,
    d: number,
    end: number,
  ): boolean {
    const close = nextPair(this.text, marker, d + 2);
    if (close < 0 || close + 2 > end) return false;
    this.flush(plain, d);
    const children = this.parse(d + 2, close);
    this.push(children === "" ? EMPTY[kind] : ({ kind, children } as InlineNode));
    this.after = close + 2;
    return true;
  }

  /**
   * The `)` that ends a masked link `[label](http…)` starting at `open` and lying wholly
   * before `end`, or -1; its `]` is left in `labelStop`.
   *
   * Every `[` before the same `]` shares that `]` and the target after it, and every
   * position inside a target shares its end: the last answers of both searches are kept,
   * so a text full of `[` is read about once, not once per `[`.
   */
  private maskedLink(open: number, end: number): number {
    const text = this.text;
    if (open + 1 < this.labelFrom || open + 1 > this.labelStop) {
      this.labelFrom = open + 1;
      let i = open + 1;
      const near = i + NEAR_STOP < text.length ? i + NEAR_STOP : text.length;
      while (i < near && !isLabelStop(text.charCodeAt(i))) i++;
      if (i === near && near < text.length) {
        LABEL_STOP.lastIndex = i;
        i = LABEL_STOP.test(text) ? LABEL_STOP.lastIndex - 1 : text.length;
      }
      this.labelStop = i;
    }
    const bracket = this.labelStop;
    // A label of at least one character, then `](`.
    if (bracket < open + 2 || bracket + 1 >= end) return -1;
    if (text.charCodeAt(bracket) !== 0x5d || text.charCodeAt(bracket + 1) !== 0x28) return -1;
    let target: number;
    if (text.startsWith("http://", bracket + 2)) target = bracket + 9;
    else if (text.startsWith("https://", bracket + 2)) target = bracket + 10;
    else return -1;
    if (target < this.targetFrom || target > this.targetStop) {
      this.targetFrom = target;
      let i = target;
      const near = i + NEAR_STOP < text.length ? i + NEAR_STOP : text.length;
      while (i < near && !isTargetStop(text.charCodeAt(i))) i++;
      if (i === near && near < text.length) {
        TARGET_STOP.lastIndex = i;
        i = TARGET_STOP.test(text) ? TARGET_STOP.lastIndex - 1 : text.length;
      }
      this.targetStop = i;
    }
    const close = this.targetStop;
    return close > target && close < end && text.charCodeAt(close) === 0x29 ? close : -1;
  }
}

/**
 * `text.indexOf(marker, from)` for a marker of two equal characters. The closer of a run
 * is mostly near; a loop over the codes finds it sooner than the general search starts.
 */
function nextPair(text: string, marker: string, from: number): number {
  const code = marker.charCodeAt(0);
  const last = text.length - 1;
  for (let i = from; i < last; i++) {
    if (text.charCodeAt(i) === code && text.charCodeAt(i + 1) === code) return i;
  }
  return -1;
}

/** Length of the `http://` or `https://` (any letter case) at `at`, or 0. */
function schemeLength(text: string, at: number): number {
  // `| 0x20` lowers an ASCII capital; no other character becomes t, p or s by it.
  if (
    (text.charCodeAt(at + 1) | 0x20) !== 0x74 ||
    (text.charCodeAt(at + 2) | 0x20) !== 0x74 ||
    (text.charCodeAt(at + 3) | 0x20) !== 0x70
  ) {
    return 0;
  }
  let i = at + 4;
  if ((text.charCodeAt(i) | 0x20) === 0x73) i++;
  if (
    text.charCodeAt(i) !== 0x3a ||
    text.charCodeAt(i + 1) !== 0x2f ||
    text.charCodeAt(i + 2) !== 0x2f
  ) {
    return 0;
  }
  return i + 3 - at;
}

/** `]` or a line feed. */
function isLabelStop(code: number): boolean {
  return code === 0x5d || code === 0x0a;
}

/** `)` or white space. */
function isTargetStop(code: number): boolean {
  return code === 0x29 || isSpace(code);
}

function isDigit(code: number): boolean {
  return code >= 0x30 && code <= 0x39;
}

/** `.`, `,`, `!`, `?`, `;` and `:` are left out of the end of a bare URL. */
function isTrailingPunctuation(code: number): boolean {
  return (
    code === 0x2e ||
    code === 0x2c ||
    code === 0x21 ||
    code === 0x3f ||
    code === 0x3b ||
    code === 0x3a
  );
}
