import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { MessageMarkup } from "./MessageMarkup";
import type { InlineNode, MarkupNode, Runs } from "./nodes";
import { renderMarkup } from "./render";

/**
 * Properties of the renderer over generated hostile texts: what it draws is only ever the
 * elements of the markup language, links only ever lead to web addresses, and its work
 * grows in step with the text.
 */

const NOW = 1_700_000_000_000;

/** xorshift32, seeded: a failure names its seed and replays. */
function generator(seed: number): () => number {
  let x = seed | 0 || 1;
  return () => {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    return (x >>> 0) / 4294967296;
  };
}

// Markup pieces, hostile text, and characters that sit on the edges of the rules.
const PIECES = [
  ..."* ** ~~ || ` [ ] ]( ( ) < > # - + 1. 9) x a ё 😀 http:// HTTPS:// e.co/ <t: 17 :R :d".split(
    " ",
  ),
  ...[" ", "\n", "\t", "\u00a0", "\u0000", "\u202e", "\ud800", '"', "'", "&", "&lt;", "&#106;"],
  ...["```", "```js", "# ", "### ", "-# ", "- [x] ", "- [ ] ", "> ", "2. "],
  "<script>alert(1)</script>",
  "<img src=x onerror=alert(1)>",
  "<a href=javascript:alert(1)>",
  "<svg onload=alert(1)>",
  '<div style="x">',
  "javascript:alert(1)",
  "JaVaScRiPt:alert(1)",
  "java\tscript:",
  "data:text/html;base64,PHNjcmlwdD4=",
  "vbscript:msgbox",
  "[x](javascript:alert(1))",
  "[x](data:text/html,hi)",
  "[x](JAVASCRIPT:alert(1))",
  "[x](http://e.co/javascript:alert(1))",
  '[x](https://e.co/"onmouseover="alert(1))',
  "[**b**](https://e.co/a)",
  "[a](http://e.co)",
  "[[x](http://a.b)](http://c.d)",
  'http://e.co/"><svg/onload=alert(1)>',
  "https://e.co/?q=<b>&x=1",
  "http://javascript:alert(1)",
  "<t:1700000000:R>",
  "<t:99999999999999>",
  "<t:0:d>",
  "||s||",
  "`c`",
];

function hostileText(random: () => number, pieces: number): string {
  let out = "";
  for (let i = 0; i < pieces; i++) out += PIECES[Math.floor(random() * PIECES.length)];
  return out;
}

// ---- what may be drawn ----

const INLINE_KINDS = new Set(["code", "bold", "italic", "strike", "spoiler", "link", "timestamp"]);
const BLOCK_KINDS = new Set(["codeBlock", "heading", "subtext", "list", "quote", "break"]);

/** Every element the view may draw, with the attributes each may carry. */
const ALLOWED: Record<string, ReadonlySet<string>> = {
  div: new Set(["class"]),
  pre: new Set(["class", "data-language"]),
  code: new Set(["class"]),
  h1: new Set(["class"]),
  h2: new Set(["class"]),
  h3: new Set(["class"]),
  small: new Set(["class"]),
  ul: new Set(["class"]),
  ol: new Set(["class"]),
  li: new Set(["class"]),
  input: new Set(["type", "class", "checked", "readonly", "disabled", "aria-label"]),
  blockquote: new Set(["class"]),
  br: new Set([]),
  strong: new Set([]),
  em: new Set([]),
  s: new Set([]),
  span: new Set(["class", "tabindex"]),
  a: new Set(["class", "href", "target", "rel", "referrerpolicy"]),
  time: new Set(["class", "datetime"]),
};

/** A link target that is a web address and nothing else. */
function isWebAddress(href: string): boolean {
  if (!/^https?:\/\/\S+$/i.test(href)) return false;
  try {
    const protocol = new URL(href).protocol;
    return protocol === "http:" || protocol === "https:";
  } catch {
    // A web address the browser cannot parse (such as http://[) leads nowhere.
    return true;
  }
}

/** Schemes that run or embed content, as a browser reads them (it ignores tabs and newlines). */
function isScriptOrData(href: string): boolean {
  // Control characters and spaces are dropped first, as a browser's URL parser does.
  const bare = Array.from(href)
    .filter((c) => c.charCodeAt(0) > 0x20)
    .join("")
    .toLowerCase();
  return /^(javascript|data|vbscript):/.test(bare);
}

function checkInline(runs: Runs, problems: string[]): void {
  if (typeof runs === "string") return;
  for (const node of runs) {
    if (typeof node === "string") continue;
    if (!INLINE_KINDS.has(node.kind)) problems.push(`inline element ${node.kind}`);
    if (node.kind === "link") {
      if (!isWebAddress(node.href) || isScriptOrData(node.href))
        problems.push(`link to ${node.href}`);
    }
    if ("children" in node) checkInline(node.children, problems);
  }
}

function treeProblems(nodes: readonly MarkupNode[]): string[] {
  const problems: string[] = [];
  for (const node of nodes) {
    if (typeof node === "string") continue;
    if (INLINE_KINDS.has(node.kind)) checkInline([node as InlineNode], problems);
    else if (!BLOCK_KINDS.has(node.kind)) problems.push(`block element ${node.kind}`);
    else if (node.kind === "list")
      node.items.forEach((item) => checkInline(item.children, problems));
    else if ("children" in node) checkInline(node.children, problems);
  }
  return problems;
}

/**
 * What is wrong with the elements of drawn messages. Each message sits in a `section`
 * (parsing one document per message would cost far more than drawing it), and each
 * problem names the section it was found in.
 */
function domProblems(html: string): string[] {
  const problems: string[] = [];
  const doc = new DOMParser().parseFromString(`<body>${html}</body>`, "text/html");
  for (const element of Array.from(doc.body.querySelectorAll("section *"))) {
    const where = element.closest("section")?.id ?? "";
    const problem = (text: string) => problems.push(`${where} ${text}`);
    const tag = element.tagName.toLowerCase();
    const allowed = ALLOWED[tag];
    if (!allowed) {
      problem(`<${tag}>`);
      continue;
    }
    for (const { name, value } of Array.from(element.attributes)) {
      if (!allowed.has(name)) problem(`<${tag} ${name}>`);
      if (isScriptOrData(value) && name !== "aria-label") problem(`<${tag} ${name}=${value}>`);
    }
    if (tag === "a") {
      const href = element.getAttribute("href") ?? "";
      if (!isWebAddress(href)) problem(`<a href=${href}>`);
      if (element.getAttribute("target") !== "_blank") problem("<a> opens in the app's view");
      if (!/\bnoopener\b/.test(element.getAttribute("rel") ?? "")) problem("<a> without noopener");
      if (!/\bnoreferrer\b/.test(element.getAttribute("rel") ?? ""))
        problem("<a> sends a referrer");
    }
    if (
      tag === "input" &&
      (element.getAttribute("type") !== "checkbox" || !element.hasAttribute("disabled"))
    ) {
      problem("<input> that can be used");
    }
  }
  return problems;
}

describe("only the markup's own elements are drawn", () => {
  it("a generated hostile text gives only allowed elements and web links, in the tree and in the page", () => {
    let page = "";
    for (let seed = 1; seed <= 1500; seed++) {
      const random = generator(seed);
      const text = hostileText(random, 1 + Math.floor(random() * 24));
      const nodes = renderMarkup(text, NOW, { timeZone: "UTC" });
      expect(treeProblems(nodes), `seed ${seed}: ${JSON.stringify(text)}`).toEqual([]);
      const html = renderToStaticMarkup(
        createElement(MessageMarkup, { content: text, now: NOW, timeZone: "UTC" }),
      );
      page += `<section id="seed-${seed}">${html}</section>`;
    }
    expect(domProblems(page)).toEqual([]);
  }, 60_000);

  it.each([
    ["raw HTML", "<script>alert(1)</script><img src=x onerror=alert(1)>", []],
    ["script link", "[x](javascript:alert(1)) JAVASCRIPT:alert(1)", []],
    ["data link", "[x](data:text/html,hi) data:text/html;base64,PHNjcmlwdD4=", []],
    ["web links", "[a](https://e.co/a) and http://e.co/b.", ["https://e.co/a", "http://e.co/b"]],
    ["brackets around a link", "[[x](http://a.b)](http://c.d)", ["http://a.b", "http://c.d"]],
    [
      "quote in a target",
      '[x](https://e.co/"onmouseover="alert(1))',
      ['https://e.co/"onmouseover="alert(1'],
    ],
  ])("%s", (_name, text, hrefs) => {
    const html = renderToStaticMarkup(
      createElement(MessageMarkup, { content: text, now: NOW, timeZone: "UTC" }),
    );
    expect(domProblems(`<section>${html}</section>`)).toEqual([]);
    const doc = new DOMParser().parseFromString(`<body>${html}</body>`, "text/html");
    expect(Array.from(doc.querySelectorAll("a"), (a) => a.getAttribute("href"))).toEqual(hrefs);
  });
});

// ---- work against text size ----

/**
 * Counts the characters the renderer's string and RegExp operations look at while `run`
 * runs: an operation that searches costs the distance it scanned, one that copies costs
 * what it copied, a character read costs one. A count, unlike a clock, does not depend on
 * the machine or its load.
 */
function countWork(run: () => void): number {
  let work = 0;
  const string = String.prototype;
  const regexp = RegExp.prototype;
  const saved = {
    indexOf: string.indexOf,
    startsWith: string.startsWith,
    includes: string.includes,
    charCodeAt: string.charCodeAt,
    slice: string.slice,
    exec: regexp.exec,
    test: regexp.test,
  };
  string.indexOf = function (this: string, needle: string, from = 0) {
    const at = saved.indexOf.call(this, needle, from);
    work += (at < 0 ? this.length : at) - Math.max(0, from) + needle.length;
    return at;
  };
  string.startsWith = function (this: string, needle: string, from?: number) {
    work += needle.length;
    return saved.startsWith.call(this, needle, from);
  };
  string.includes = function (this: string, needle: string, from?: number) {
    work += this.length;
    return saved.includes.call(this, needle, from);
  };
  string.charCodeAt = function (this: string, at: number) {
    work += 1;
    return saved.charCodeAt.call(this, at);
  };
  string.slice = function (this: string, start?: number, end?: number) {
    const out = saved.slice.call(this, start, end);
    work += out.length + 1;
    return out;
  };
  regexp.exec = function (this: RegExp, input: string) {
    const from = this.global || this.sticky ? this.lastIndex : 0;
    const match = saved.exec.call(this, input);
    work += (match ? match.index + match[0].length : input.length) - from + 1;
    return match;
  };
  regexp.test = function (this: RegExp, input: string) {
    return this.exec(input) !== null;
  };
  try {
    run();
  } finally {
    Object.assign(string, {
      indexOf: saved.indexOf,
      startsWith: saved.startsWith,
      includes: saved.includes,
      charCodeAt: saved.charCodeAt,
      slice: saved.slice,
    });
    Object.assign(regexp, { exec: saved.exec, test: saved.test });
  }
  return work;
}

/** A text of about `size` characters made by repeating `unit`. */
const repeat = (unit: string) => (size: number) => unit.repeat(Math.ceil(size / unit.length));

/** Texts that make a careless renderer go back over what it has read. */
const FAMILIES: Array<[string, (size: number) => string]> = [
  ["plain words", repeat("слово ")],
  ["unclosed backticks", repeat("`a ")],
  ["unclosed bold", repeat("**a ")],
  ["unclosed strike and spoiler", repeat("~~a||b ")],
  ["single stars", repeat("*a ")],
  ["star runs", repeat("***a")],
  ["nested openers, never closed", repeat("**~~||*a")],
  ["nested runs, all closed", (size) => "**~~||*" + "a ".repeat(size / 2) + "*||~~**"],
  ["opening brackets", repeat("[")],
  ["brackets without a target", repeat("[a]")],
  ["unclosed targets", repeat("[a](http://e.co ")],
  ["labels that hold brackets", (size) => "[".repeat(size) + "a](http://e.co)"],
  ["schemes", repeat("http://")],
  ["a URL of trailing punctuation", (size) => "http://e.co" + ".".repeat(size)],
  ["broken timestamps", repeat("<t:123456789012")],
  ["timestamps", repeat("<t:1700000000:R>")],
  ["unclosed fences", repeat("```\n```js x\n")],
  ["an unclosed fence", (size) => "```\n" + "a\n".repeat(size / 2)],
  ["headings and subtext", repeat("# a **b\n-# c `d\n")],
  ["alternating lists", repeat("1. a\n- [x] b\n")],
  ["quotes", repeat("> *a\n")],
  ["long line of list markers", (size) => "- " + "-".repeat(size)],
  ["plain lines, then one star", (size) => `${"a".repeat(39)}\n`.repeat(size / 40) + "*"],
  ["generated mix", (size) => hostileText(generator(7), size / 8)],
];

describe("work grows linearly with the text", () => {
  // Eight times the text may cost at most sixteen times the work; quadratic work would
  // cost about sixty-four times.
  it.each(FAMILIES)("%s", (_name, make) => {
    const small = make(4000);
    const large = make(32000);
    const smallWork = countWork(() => renderMarkup(small, NOW, { timeZone: "UTC" }));
    const largeWork = countWork(() => renderMarkup(large, NOW, { timeZone: "UTC" }));
    expect(large.length / small.length).toBeGreaterThan(7);
    expect(largeWork / smallWork, `${smallWork} → ${largeWork}`).toBeLessThan(16);
  });
});
