import { isSpace, isUrlChar, schemeLength } from "./chars";

/** "Not found" for every search below; compares greater than any position. */
export const NONE = Number.POSITIVE_INFINITY;

/**
 * One "first match at or after x" search over a fixed text, remembering its last answer.
 *
 * The inline pass asks each search again at every step and again inside every nested run.
 * Its questions come in rising order, and an answer `at` found from `from` also holds for
 * every question between the two; so each search walks any part of the text about once,
 * and a text full of markers that never close costs linear time instead of quadratic.
 */
class NextMatch {
  private from = 0;
  private at = -1;

  constructor(private readonly find: (from: number) => number) {}

  next(x: number): number {
    if (x < this.from || x > this.at) {
      this.from = x;
      this.at = this.find(x);
    }
    return this.at;
  }
}

function found(index: number): number {
  return index < 0 ? NONE : index;
}

/**
 * The openers and closers of the inline pass, searched over one whole message text.
 * Searches answer in terms of the whole text; the pass narrows them to the text it walks.
 */
export class Openers {
  readonly backtick: NextMatch;
  readonly bold: NextMatch;
  readonly strike: NextMatch;
  readonly spoiler: NextMatch;
  readonly timestamp: NextMatch;
  readonly anyStar: NextMatch;
  /** A star with no star on either side in the whole text. */
  readonly singleStar: NextMatch;
  /** `http://` or `https://` in any case, followed by one URL character. */
  readonly bareUrl: NextMatch;
  /** `[label](http…)`; `maskedClose` is the `)` of the link last answered. */
  readonly masked: NextMatch;
  maskedClose = -1;
  /** The `]` of the link last answered. */
  maskedBracket = -1;
  /** Next white space or `)`: where the URL of a masked link must stop. */
  private readonly urlStop: NextMatch;

  constructor(private readonly text: string) {
    const indexOf = (needle: string) => (from: number) => found(text.indexOf(needle, from));
    this.backtick = new NextMatch(indexOf("`"));
    this.bold = new NextMatch(indexOf("**"));
    this.strike = new NextMatch(indexOf("~~"));
    this.spoiler = new NextMatch(indexOf("||"));
    this.timestamp = new NextMatch(indexOf("<t:"));
    this.anyStar = new NextMatch(indexOf("*"));
    this.singleStar = new NextMatch((from) => this.findSingleStar(from));
    this.bareUrl = new NextMatch((from) => this.findBareUrl(from));
    this.urlStop = new NextMatch((from) => this.findUrlStop(from));
    this.masked = new NextMatch((from) => this.findMasked(from));
  }

  private findSingleStar(from: number): number {
    const text = this.text;
    let k = text.indexOf("*", from);
    while (k >= 0) {
      if (text.charCodeAt(k + 1) === 0x2a) {
        // A run of stars holds no single star: go past it.
        let runEnd = k + 2;
        while (text.charCodeAt(runEnd) === 0x2a) runEnd++;
        k = text.indexOf("*", runEnd);
      } else if (k > 0 && text.charCodeAt(k - 1) === 0x2a) {
        k = text.indexOf("*", k + 1);
      } else {
        return k;
      }
    }
    return NONE;
  }

  private static readonly SCHEME = /https?:\/\/[^\s<>()]/gi;

  private findBareUrl(from: number): number {
    const scheme = Openers.SCHEME;
    scheme.lastIndex = from;
    const match = scheme.exec(this.text);
    return match ? match.index : NONE;
  }

  private findUrlStop(from: number): number {
    const text = this.text;
    for (let i = from; i < text.length; i++) {
      const code = text.charCodeAt(i);
      if (code === 0x29 || isSpace(code)) return i;
    }
    return NONE;
  }

  /**
   * Every `[` before the same `]` shares that `]` and the URL after it, so once one `[`
   * fails, the search goes on after its `]` (or line feed) instead of trying each `[`.
   */
  private findMasked(from: number): number {
    const text = this.text;
    let open = text.indexOf("[", from);
    while (open >= 0) {
      let close = open + 1;
      while (close < text.length) {
        const code = text.charCodeAt(close);
        if (code === 0x5d || code === 0x0a) break; // ] or line feed
        close++;
      }
      if (close >= text.length) return NONE;
      if (text.charCodeAt(close) === 0x5d && close >= open + 2) {
        const paren = this.maskedTarget(close);
        if (paren >= 0) {
          this.maskedClose = paren;
          this.maskedBracket = close;
          return open;
        }
      }
      open = text.indexOf("[", close + 1);
    }
    return NONE;
  }

  /** The `)` that ends `](http…)` starting at `bracket`, or -1. */
  private maskedTarget(bracket: number): number {
    const text = this.text;
    if (text.charCodeAt(bracket + 1) !== 0x28) return -1;
    let urlStart: number;
    if (text.startsWith("http://", bracket + 2)) urlStart = bracket + 9;
    else if (text.startsWith("https://", bracket + 2)) urlStart = bracket + 10;
    else return -1;
    const stop = this.urlStop.next(urlStart);
    return stop !== NONE && stop > urlStart && text.charCodeAt(stop) === 0x29 ? stop : -1;
  }

  /** Where the bare URL whose scheme starts at `start` ends, at most at `end`. */
  urlEnd(start: number, end: number): number {
    const text = this.text;
    // The character after the scheme is known to be a URL character.
    let i = start + schemeLength(text, start) + 1;
    while (i < end && isUrlChar(text.charCodeAt(i))) i++;
    return i;
  }
}
