import { describe, expect, it } from "vitest";
import { InlineParser } from "./inline";
import type { Inline, Runs } from "./nodes";
import { renderMarkup } from "./render";
import { showInline } from "./show.fixture";
import { parseTimestamp, type TimestampClock } from "./timestamp";

const CLOCK: TimestampClock = { now: 1_700_000_000_000, timeZone: "UTC" };

/**
 * The inline pass written the plain way, straight from its rules: every opener searched
 * afresh from p on a copied string. Slow on long texts, but easy to check by eye; the
 * real pass must give exactly the same elements.
 */
function reference(s: string): Inline[] {
  const out: Inline[] = [];
  const text = (t: string) => t && out.push(t);
  const search = (re: RegExp, from: number) => {
    re.lastIndex = from;
    return re.exec(s);
  };
  let p = 0;
  for (;;) {
    const masked = search(/\[[^\]\n]+\]\((https?:\/\/[^\s)]+)\)/g, p);
    const url = search(/https?:\/\/[^\s<>()]+/gi, p);
    let italic = -1;
    for (let k = s.indexOf("*", p); k >= 0; k = s.indexOf("*", k + 1)) {
      if (s[k - 1] !== "*" && s[k + 1] !== "*") {
        italic = k;
        break;
      }
    }
    const found: Array<[number, string]> = [
      [s.indexOf("`", p), "code"],
      [masked ? masked.index : -1, "masked"],
      [url ? url.index : -1, "url"],
      [s.indexOf("**", p), "bold"],
      [s.indexOf("~~", p), "strike"],
      [s.indexOf("||", p), "spoiler"],
      [s.indexOf("<t:", p), "timestamp"],
      [italic, "italic"],
    ];
    const first = found.filter(([at]) => at >= 0).sort((a, b) => a[0] - b[0])[0];
    if (!first) break;
    const [d, kind] = first;
    text(s.slice(p, d));
    // An opener without its closer: the rest is shown as written.
    let unmatched = false;
    if (kind === "code") {
      const close = s.indexOf("`", d + 1);
      if (close < 0) unmatched = true;
      else {
        out.push({ kind: "code", text: s.slice(d + 1, close) });
        p = close + 1;
      }
    } else if (kind === "masked" && masked) {
      const label = s.slice(d + 1, s.indexOf("](", d));
      out.push({ kind: "link", href: masked[1], children: reference(label) });
      p = d + masked[0].length;
    } else if (kind === "url" && url) {
      const href = url[0].replace(/[.,!?;:]+$/, "");
      out.push({ kind: "link", href, children: href });
      p = d + href.length;
    } else if (kind === "timestamp") {
      const stamp = parseTimestamp(s, d, s.length, CLOCK);
      if (stamp) {
        out.push(stamp.node);
        p = stamp.end;
      } else {
        text("<t:");
        p = d + 3;
      }
    } else {
      const node = kind as "bold" | "strike" | "spoiler" | "italic";
      const marker = { bold: "**", strike: "~~", spoiler: "||", italic: "*" }[node];
      const close = s.indexOf(marker, d + marker.length);
      if (close < 0) unmatched = true;
      else {
        out.push({ kind: node, children: reference(s.slice(d + marker.length, close)) });
        p = close + marker.length;
      }
    }
    if (unmatched) {
      p = d;
      break;
    }
  }
  text(s.slice(p));
  return out;
}

/** The source a tree was read from, markers put back (digits of timestamps included). */
function source(runs: Runs): string {
  if (typeof runs === "string") return runs;
  return runs
    .map((node) => {
      if (typeof node === "string") return node;
      switch (node.kind) {
        case "code":
          return "`" + node.text + "`";
        case "bold":
          return "**" + source(node.children) + "**";
        case "strike":
          return "~~" + source(node.children) + "~~";
        case "spoiler":
          return "||" + source(node.children) + "||";
        case "italic":
          return "*" + source(node.children) + "*";
        case "link":
          return node.children === node.href
            ? node.href
            : `[${source(node.children)}](${node.href})`;
        case "timestamp":
          return `<t:${Date.parse(node.iso) / 1000}${node.style ? ":" + node.style : ""}>`;
      }
    })
    .join("");
}

/** What a reader sees, markers and all hidden structure left out. */
function visible(runs: Runs): string {
  if (typeof runs === "string") return runs;
  return runs
    .map((node) => {
      if (typeof node === "string") return node;
      if (node.kind === "code" || node.kind === "timestamp") return node.text;
      return visible(node.children);
    })
    .join("");
}

// Pieces that form and break constructs; no "0" so timestamps never have leading zeros.
const PIECES = [
  ..."* ** *** ~~ ~ || | ` [ ] ]( ( ) http:// HTTPS:// e.co <t: 17 9 :R :d :q > < a b . ! # ё 😀".split(
    " ",
  ),
  ...[" ", " ", "- ", "> ", "1. ", "\n", "\u00a0"],
  // whole constructs, so that parts of the text cut through them
  ..."[a](http://e.co) [l_*i*](https://x.y/z) <t:17:R> <t:9> **b** ||s|| `c` http://q.r/s.".split(
    " ",
  ),
];

function randomText(random: () => number, length: number): string {
  let out = "";
  for (let i = 0; i < length; i++) out += PIECES[Math.floor(random() * PIECES.length)];
  return out;
}

/** A small seeded generator, so a failure names its seed and can be replayed. */
function mulberry32(seed: number): () => number {
  let a = seed;
  return () => {
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

describe("random input", () => {
  it("the fast inline pass gives exactly what the plain rules give", () => {
    for (let seed = 1; seed <= 3000; seed++) {
      const random = mulberry32(seed);
      const text = randomText(random, 1 + Math.floor(random() * 30));
      const parser = new InlineParser(text, CLOCK);
      // Walk every line in order, then a few arbitrary parts, all on one parser: its
      // remembered searches are shared by every part of the message.
      let from = 0;
      for (const line of text.split("\n")) {
        const got = showInline(parser.parse(from, from + line.length));
        expect(got, `seed ${seed}: ${JSON.stringify(line)}`).toBe(showInline(reference(line)));
        from += line.length + 1;
      }
      for (let k = 0; k < 3; k++) {
        const a = Math.floor(random() * text.length);
        const b = a + Math.floor(random() * (text.length - a + 1));
        const part = text.slice(a, b);
        const got = showInline(parser.parse(a, b));
        expect(got, `seed ${seed}: ${JSON.stringify(part)}`).toBe(showInline(reference(part)));
      }
    }
  });

  it("never throws, and loses or invents no character but the markers it consumes", () => {
    for (let seed = 1; seed <= 3000; seed++) {
      const random = mulberry32(seed);
      const text = randomText(random, Math.floor(random() * 40));
      expect(() => renderMarkup(text, CLOCK.now), `seed ${seed}`).not.toThrow();
      const line = text.replaceAll("\n", " ");
      const nodes = new InlineParser(line, CLOCK).parse(0, line.length);
      expect(source(nodes), `seed ${seed}: ${JSON.stringify(line)}`).toBe(line);
      // Without markup characters, what is seen is the text itself.
      const plain = line.replace(/[*~|`[<]/g, "");
      expect(visible(new InlineParser(plain, CLOCK).parse(0, plain.length))).toBe(plain);
    }
  });
});
