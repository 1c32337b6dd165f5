import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import { chatCorpus, hostileMessages, mulberry32 } from "./corpus.fixture";
import type { Inline, MarkupNode, Runs } from "./nodes";
import { renderMarkup } from "./render";

/**
 * The parser's output held fixed: its elements for the chat corpus, for hostile messages
 * and for generated texts full of the rules' edges were captured once (the snapshot file
 * beside this one), and any change of what a text means fails here. Work on the parser's
 * speed must leave every element as it was. (The hostile 100 KB messages that hold more
 * runs than a message may make were captured again once that bound came: their runs up
 * to it are those of the text before it, which `render.test.ts` checks.)
 */

const NOW = 1_700_000_000_000;

/**
 * A lossless, representation-free form of an element tree, node for node. A timestamp's
 * visible words come from the platform's locale data and have their own tests; its
 * instant and style stand for it here.
 */
function canonical(nodes: readonly MarkupNode[]): unknown[] {
  return nodes.map(block);
}

function block(node: MarkupNode): unknown {
  if (typeof node === "string") return node;
  switch (node.kind) {
    case "codeBlock":
      return ["pre", node.language, node.text];
    case "heading":
      return [`h${node.level}`, ...inline(node.children)];
    case "subtext":
      return ["sub", ...inline(node.children)];
    case "quote":
      return ["q", ...inline(node.children)];
    case "list":
      return [
        node.ordered ? "ol" : "ul",
        ...node.items.map((item) => [item.checked, ...inline(item.children)]),
      ];
    case "break":
      return ["br"];
    default:
      return run(node);
  }
}

/** The runs of a text, one entry each: a lone plain run or none is the same as its array. */
function inline(runs: Runs): unknown[] {
  if (typeof runs === "string") return runs === "" ? [] : [runs];
  return runs.map(run);
}

function run(node: Inline): unknown {
  if (typeof node === "string") return node;
  switch (node.kind) {
    case "code":
      return ["code", node.text];
    case "link":
      return ["a", node.href, ...inline(node.children)];
    case "timestamp":
      return ["t", node.iso, node.style];
    default:
      return [node.kind, ...inline(node.children)];
  }
}

const parse = (text: string) => canonical(renderMarkup(text, NOW, { timeZone: "UTC" }));

/** One line per text: the text, then its elements. */
const table = (texts: readonly string[]) =>
  texts.map((text) => `${JSON.stringify(text)} → ${JSON.stringify(parse(text))}`).join("\n");

const digest = (texts: readonly string[]) =>
  createHash("sha256")
    .update(JSON.stringify(texts.map(parse)))
    .digest("hex")
    .slice(0, 24);

// Pieces that form, break and cut through every construct of both passes.
const PIECES = [
  ..."* ** *** ~~ ~ || | ` ``` [ ] ]( ( ) < > # ## #### -# - + 1. 7) x X ё 😀".split(" "),
  ..."http:// HTTPS:// hTtP:// e.co/ . , ! ? ; : <t: 17 123456789012 :R :d :q".split(" "),
  ...[" ", " ", "\t", "\u00a0", "\u3000", "\n", "\n", "- [x] ", "- [ ] ", "> ", ">", "```js\n"],
  ..."[a](http://e.co) [l_*i*](https://x.y/z) <t:17:R> <t:9> **b** ||s|| ~~k~~ `c`".split(" "),
];

function generated(seed: number): string {
  const random = mulberry32(seed);
  const length = Math.floor(random() * 60);
  let out = "";
  for (let i = 0; i < length; i++) out += PIECES[Math.floor(random() * PIECES.length)];
  return out;
}

const corpus = chatCorpus(10_000);
const GROUP = 500;

describe("the parser's output stays as captured", () => {
  it("for the first messages of the chat corpus, element by element", () => {
    expect(table(corpus.slice(0, 60))).toMatchSnapshot();
  });

  it("for generated texts, element by element", () => {
    expect(table(Array.from({ length: 150 }, (_, i) => generated(i + 1)))).toMatchSnapshot();
  });

  it("for short hostile messages, element by element", () => {
    expect(table(hostileMessages(120).map(([, text]) => text))).toMatchSnapshot();
  });

  it.each(Array.from({ length: corpus.length / GROUP }, (_, i) => i))(
    "for the chat corpus, messages %i×500 on",
    (group) => {
      expect(digest(corpus.slice(group * GROUP, (group + 1) * GROUP))).toMatchSnapshot();
    },
  );

  it.each(Array.from({ length: 8 }, (_, i) => i))(
    "for generated texts, group %i of 1,000",
    (group) => {
      const texts = Array.from({ length: 1_000 }, (_, i) => generated(10_000 + group * 1_000 + i));
      expect(digest(texts)).toMatchSnapshot();
    },
  );

  it.each(hostileMessages(100_000))("for the hostile 100 KB message %s", (_, text) => {
    expect(digest([text])).toMatchSnapshot();
  });
});
