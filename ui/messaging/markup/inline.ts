import type { InlineNode } from "./nodes";
import { schemeLength } from "./chars";
import { Openers } from "./openers";
import { parseTimestamp, type TimestampClock } from "./timestamp";

type Opener = "code" | "masked" | "url" | "bold" | "strike" | "spoiler" | "timestamp" | "italic";

const STAR = 0x2a;

/**
 * The inline pass over parts of one message text. Each part (a line, a heading's rest, a
 * list item, the inside of a run) is walked as a separate text between two positions, so
 * nothing is copied but the output's own strings.
 */
export class InlineParser {
  private readonly openers: Openers;

  constructor(
    private readonly text: string,
    private readonly clock: TimestampClock,
  ) {
    this.openers = new Openers(text);
  }

  /** Formats `text[start, end)` as one text of the pass. */
  parse(start: number, end: number): InlineNode[] {
    const out: InlineNode[] = [];
    this.parseInto(start, end, out);
    return out;
  }

  /** As `parse`, appending the runs to `out` (the block pass's own list, for plain lines). */
  parseInto(start: number, end: number, out: { push(node: InlineNode): unknown }): void {
    const text = this.text;
    let p = start;
    // Plain characters not yet emitted start here; a failed `<t:` stays part of them.
    let plain = start;

    for (;;) {
      const opener = this.firstOpener(p, start, end);
      if (opener === null) break;
      const d = this.at;

      if (opener === "timestamp") {
        const stamp = parseTimestamp(text, d, end, this.clock);
        if (stamp === null) {
          p = d + 3;
          continue;
        }
        if (d > plain) out.push({ kind: "text", text: text.slice(plain, d) });
        out.push(stamp.node);
        p = plain = stamp.end;
        continue;
      }

      // The run that starts at d and where the text goes on after it; null when the
      // opener has no closer, which leaves everything from `plain` on as written.
      let node: InlineNode | null = null;
      let next = 0;
      switch (opener) {
        case "code": {
          const close = this.openers.backtick.next(d + 1);
          if (close < end) {
            node = { kind: "code", text: text.slice(d + 1, close) };
            next = close + 1;
          }
          break;
        }
        case "masked": {
          const { maskedBracket: bracket, maskedClose: close } = this.openers;
          node = {
            kind: "link",
            href: text.slice(bracket + 2, close),
            children: this.parse(d + 1, bracket),
          };
          next = close + 1;
          break;
        }
        case "url": {
          let urlEnd = this.openers.urlEnd(d, end);
          while (isTrailingPunctuation(text.charCodeAt(urlEnd - 1))) urlEnd--;
          const url = text.slice(d, urlEnd);
          node = { kind: "link", href: url, children: [{ kind: "text", text: url }] };
          next = urlEnd;
          break;
        }
        case "bold":
        case "strike":
        case "spoiler": {
          const close = this.openers[opener].next(d + 2);
          if (close + 2 <= end) {
            node = { kind: opener, children: this.parse(d + 2, close) };
            next = close + 2;
          }
          break;
        }
        case "italic": {
          const close = this.openers.anyStar.next(d + 1);
          if (close < end) {
            node = { kind: "italic", children: this.parse(d + 1, close) };
            next = close + 1;
          }
          break;
        }
      }
      if (node === null) break;
      if (d > plain) out.push({ kind: "text", text: text.slice(plain, d) });
      out.push(node);
      p = plain = next;
    }
    if (end > plain) out.push({ kind: "text", text: text.slice(plain, end) });
  }

  /** Position of the opener last found by `firstOpener`. */
  private at = 0;

  /**
   * The first opener at or after `p` inside `[start, end)`, its position left in `at`. The
   * searches answer for the whole message, so each answer is checked against the bounds of
   * this text: a construct must lie wholly inside it, and a star is single by its
   * neighbours inside it. Ties cannot happen (each opener starts with its own character).
   */
  private firstOpener(p: number, start: number, end: number): Opener | null {
    const o = this.openers;
    const text = this.text;
    let best = end;
    let opener: Opener | null = null;

    let at = o.backtick.next(p);
    if (at < best) {
      best = at;
      opener = "code";
    }
    at = o.masked.next(p);
    if (at < best && o.maskedClose < end) {
      best = at;
      opener = "masked";
    }
    at = o.bareUrl.next(p);
    if (at < best && at + schemeLength(text, at) < end) {
      best = at;
      opener = "url";
    }
    at = o.bold.next(p);
    if (at < best && at + 2 <= end) {
      best = at;
      opener = "bold";
    }
    at = o.strike.next(p);
    if (at < best && at + 2 <= end) {
      best = at;
      opener = "strike";
    }
    at = o.spoiler.next(p);
    if (at < best && at + 2 <= end) {
      best = at;
      opener = "spoiler";
    }
    at = o.timestamp.next(p);
    if (at < best && at + 3 <= end) {
      best = at;
      opener = "timestamp";
    }

    at = o.singleStar.next(p);
    if (at < best) {
      best = at;
      opener = "italic";
    }
    // A star opening this text may be single here though not in the whole text. (One
    // closing it needs no such test: a star with nothing after it cannot open a run.)
    if (p === start && start < best && text.charCodeAt(start) === STAR) {
      if (start + 1 === end || text.charCodeAt(start + 1) !== STAR) {
        best = start;
        opener = "italic";
      }
    }
    this.at = best;
    return opener;
  }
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
