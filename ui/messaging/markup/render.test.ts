import { describe, expect, it } from "vitest";
import { hostileMessages } from "./corpus.fixture";
import { MAX_RUNS, MAX_TIMESTAMPS } from "./inline";
import type { MarkupNode, Runs } from "./nodes";
import { MAX_BLOCKS, renderMarkup } from "./render";
import { show } from "./show.fixture";

// Fixed clock: 2023-11-14T22:13:20Z; Moscow is UTC+3 all year.
const NOW = 1_700_000_000_000;
const ZONE = "Europe/Moscow";
const render = (text: string) => show(renderMarkup(text, NOW, { timeZone: ZONE }));

describe("block pass", () => {
  it.each([
    // code fences
    ["```js\nx\n```", "<pre js>x</pre>"],
    ["```js\nx\ny", "<pre js>x\ny</pre>"],
    ["```\na\n\nb\n```\nafter", "<pre>a\n\nb</pre>after"],
    ["```c++  \nint x;\n```   \n", "<pre c++>int x;</pre>"],
    ["```\n```", "<pre></pre>"],
    ["```js\n# not a heading\n**kept**\n```", "<pre js># not a heading\n**kept**</pre>"],
    [" ```\nx", " <code></code>`<br>x"],
    ["````\nx", "<code></code><code></code><br>x"],
    ["```js x\ny\n```", "<code></code>`js x<br>y<br><pre></pre>"],
    ["```a\n b\n``` x\n```", "<pre a> b\n``` x</pre>"],
    // headings
    ["# word", "<h1>word</h1>"],
    ["## a **b**\n### c", "<h2>a <b>b</b></h2><h3>c</h3>"],
    ["#### x", "#### x"],
    ["#a", "#a"],
    ["# ", "# "],
    ["#   ", "<h1> </h1>"],
    ["#\t\tx y", "<h1>x y</h1>"],
    ["# - not a list", "<h1>- not a list</h1>"],
    ["# h\nnext", "<h1>h</h1>next"],
    // subtext
    ["-# small", "<sub>small</sub>"],
    ["-# small\nnext", "<sub>small</sub><br>next"],
    ["-# ", "-# "],
    ["-#x", "-#x"],
    // lists
    ["- [x] done", "<ul><li [x]>done</li></ul>"],
    ["- [X] Done", "<ul><li [x]>Done</li></ul>"],
    ["- [ ] todo", "<ul><li [ ]>todo</li></ul>"],
    ["- [x]done", "<ul><li>[x]done</li></ul>"],
    ["- [y] no", "<ul><li>[y] no</li></ul>"],
    ["- [ ] ", "<ul><li [ ]></li></ul>"],
    ["3. a\n7. b", "<ol><li>a</li><li>b</li></ol>"],
    ["1) a\n2. b", "<ol><li>a</li><li>b</li></ol>"],
    ["1. a\n- b", "<ol><li>a</li></ol><ul><li>b</li></ul>"],
    ["- a\n1. b\n- c", "<ul><li>a</li></ul><ol><li>b</li></ol><ul><li>c</li></ul>"],
    ["- ", "<ul><li></li></ul>"],
    ["-", "-"],
    ["1.", "1."],
    ["1.a", "1.a"],
    ["* item", "<ul><li>item</li></ul>"],
    ["  + a\n\t* b\n- c", "<ul><li>a</li><li>b</li><li>c</li></ul>"],
    ["- a\nb", "<ul><li>a</li></ul>b"],
    ["- *a* `b`", "<ul><li><i>a</i> <code>b</code></li></ul>"],
    // quotes
    ["> a\n> b", "<q>a</q><br><q>b</q>"],
    [">a", "<q>a</q>"],
    [">  a", "<q> a</q>"],
    [">", "<q></q>"],
    ["> **b**\nc", "<q><b>b</b></q><br>c"],
    // lines and breaks
    ["", ""],
    ["a\n", "a<br>"],
    ["\n", "<br>"],
    ["a\n\nb", "a<br><br>b"],
    ["**a\nb**", "**a<br>b**"],
  ])("%j", (input, expected) => {
    expect(render(input)).toBe(expected);
  });
});

describe("inline pass", () => {
  it.each([
    // inline code
    ["`a **b**` **c**", "<code>a **b**</code> <b>c</b>"],
    ["x `a **b** c", "x `a **b** c"],
    ["``", "<code></code>"],
    ["`http://e.com`", "<code>http://e.com</code>"],
    // bold, italic and the single-star neighbour test
    ["*a **b** c*", "<i>a </i>*b** c*"],
    ["a * b", "a * b"],
    ["a*b*c", "a<i>b</i>c"],
    ["*a", "*a"],
    ["**a *b* c**", "<b>a <i>b</i> c</b>"],
    ["***a***", "<b>*a</b>*"],
    ["**", "**"],
    ["****", "<b></b>"],
    ["**a** **b", "<b>a</b> **b"],
    ["**a `x` ~~y", "**a `x` ~~y"],
    // strike-through and spoilers, nested to any depth
    ["~~a~~ ||b||", "<s>a</s> <sp>b</sp>"],
    ["||a", "||a"],
    ["|||a|||", "<sp>|a</sp>|"],
    ["||a ~~b|| c~~", "<sp>a ~~b</sp> c~~"],
    ["||**~~*deep*~~**||", "<sp><b><s><i>deep</i></s></b></sp>"],
    // bare URLs
    ["see http://example.com.", "see <a http://example.com>http://example.com</a>."],
    ["(https://e.com/a)", "(<a https://e.com/a>https://e.com/a</a>)"],
    ["https://e.com/?q=1!;:,", "<a https://e.com/?q=1>https://e.com/?q=1</a>!;:,"],
    ["HTTPS://E.COM/x", "<a HTTPS://E.COM/x>HTTPS://E.COM/x</a>"],
    ["<http://e.com>", "<<a http://e.com>http://e.com</a>>"],
    ["http://", "http://"],
    ["http://.", "<a http://>http://</a>."],
    ["**http://e.com**", "<b><a http://e.com>http://e.com</a></b>"],
    ["ftp://e.com", "ftp://e.com"],
    // masked links
    ["[site](https://e.com/a)", "<a https://e.com/a>site</a>"],
    ["[a **b**](http://e.com) c", "<a http://e.com>a <b>b</b></a> c"],
    ["[x](HTTPS://e.com)", "[x](<a HTTPS://e.com>HTTPS://e.com</a>)"],
    ["[x](https://e.com/a b)", "[x](<a https://e.com/a>https://e.com/a</a> b)"],
    ["[](https://e.com)", "[](<a https://e.com>https://e.com</a>)"],
    ["[[a](http://e.com)", "<a http://e.com>[a</a>"],
    ["[a](http://e.com)(b)", "<a http://e.com>a</a>(b)"],
    ["[a](http://)", "[a](http://)"],
    ["**[a](http://e.com)**", "<b><a http://e.com>a</a></b>"],
    ["[[[a](http://e.com)", "<a http://e.com>[[a</a>"],
    ["[[x]][a](http://e.com)", "[[x]]<a http://e.com>a</a>"],
    ["[[ **b** [a](http://e.com)", "<a http://e.com>[ <b>b</b> [a</a>"],
    ["[x](https://e.com/a\u00a0b)", "[x](<a https://e.com/a>https://e.com/a</a>\u00a0b)"],
    ["[x](https://e.com/a\u3000)", "[x](<a https://e.com/a>https://e.com/a</a>\u3000)"],
    ["[a\n](http://e.com)", "[a<br>](<a http://e.com>http://e.com</a>)"],
    ["*[a*](http://e.com)", "<i>[a</i>](<a http://e.com>http://e.com</a>)"],
    // labels and targets longer than the stretch read by hand before the RegExp scan
    [
      `[${"l".repeat(40)}](http://${"t".repeat(40)})`,
      `<a http://${"t".repeat(40)}>${"l".repeat(40)}</a>`,
    ],
    [
      `[${"l".repeat(40)}\n](http://e.com)`,
      `[${"l".repeat(40)}<br>](<a http://e.com>http://e.com</a>)`,
    ],
    [
      `[a](http://${"t".repeat(40)}\u00a0)`,
      `[a](<a http://${"t".repeat(40)}>http://${"t".repeat(40)}</a>\u00a0)`,
    ],
    // timestamps
    ["<t:0:d>", "<time 1970-01-01T00:00:00.000Z>01.01.1970</time>"],
    ["<t:1234567890123>", "<t:1234567890123>"],
    ["<t:123456789012:t>", "<time 5882-03-11T00:30:12.000Z>03:30</time>"],
    ["<t:12:x>", "<t:12:x>"],
    ["<t:12:>", "<t:12:>"],
    ["<t:>", "<t:>"],
    ["<t:5 **b**", "<t:5 <b>b</b>"],
    ["<t:12<t:0:t>", "<t:12<time 1970-01-01T00:00:00.000Z>03:00</time>"],
    ["<t:1234567890123:t> `c`", "<t:1234567890123:t> <code>c</code>"],
    ["<t:`c`>", "<t:<code>c</code>>"],
    ["**<t:0:t>**", "<b><time 1970-01-01T00:00:00.000Z>03:00</time></b>"],
  ])("%j", (input, expected) => {
    expect(render(input)).toBe(expected);
  });
});

describe("a huge text", () => {
  it("reads its first blocks with their markup and shows the rest as written", () => {
    const lines = Array.from({ length: MAX_BLOCKS + 3 }, (_, i) => `> **${i}**`);
    const nodes = renderMarkup(lines.join("\n"), NOW, { timeZone: ZONE });
    const quotes = nodes.filter((n) => typeof n !== "string" && n.kind === "quote");
    expect(quotes).toHaveLength(MAX_BLOCKS);
    expect(nodes.at(-1)).toBe(lines.slice(MAX_BLOCKS).join("\n"));
    // A text of fewer blocks keeps all of its markup.
    const fewer = renderMarkup(lines.slice(0, MAX_BLOCKS).join("\n"), NOW, { timeZone: ZONE });
    expect(fewer.filter((n) => typeof n !== "string" && n.kind === "quote")).toHaveLength(
      MAX_BLOCKS,
    );
    expect(fewer.filter((n) => typeof n === "string")).toHaveLength(0);
  });
});

/**
 * How many runs (plain or formatted, at any depth) the elements hold, as the inline pass
 * counts them: a bare URL's text is its link's own, not a run inside it.
 */
function runCount(nodes: readonly MarkupNode[]): number {
  const runs = (children: Runs): number => {
    if (typeof children === "string") return children === "" ? 0 : 1;
    let count = 0;
    for (const run of children) {
      count++;
      if (typeof run === "string" || !("children" in run)) continue;
      if (run.kind !== "link" || run.children !== run.href) count += runs(run.children);
    }
    return count;
  };
  let count = 0;
  for (const node of nodes) {
    if (typeof node === "string" || !("children" in node || "items" in node)) {
      count +=
        typeof node === "string" || node.kind === "code" || node.kind === "timestamp" ? 1 : 0;
    } else if (node.kind === "list") {
      for (const item of node.items) count += runs(item.children);
    } else if (node.kind === "heading" || node.kind === "subtext" || node.kind === "quote") {
      count += runs(node.children);
    } else {
      count += runs([node]);
    }
  }
  return count;
}

describe("a text of a great many runs", () => {
  const parse = (text: string) => renderMarkup(text, NOW, { timeZone: ZONE });
  const code = (text: string) => ({ kind: "code", text });

  it.each(hostileMessages(100_000).filter(([, text]) => !text.includes("\n")))(
    "%s: its first runs as without the bound, the rest as written",
    (_name, text) => {
      const nodes = parse(text);
      const count = runCount(nodes);
      if (count < MAX_RUNS) return; // nothing is cut
      const rest = nodes.at(-1) as string;
      expect(typeof rest).toBe("string");
      expect(text.endsWith(rest)).toBe(true);
      // What comes before the rest is what the text up to it gives on its own.
      expect(parse(text.slice(0, text.length - rest.length))).toEqual(nodes.slice(0, -1));
      expect(count).toBeLessThan(MAX_RUNS + 10);
    },
  );

  it("reads exactly as many runs as the bound allows", () => {
    expect(parse("`a`".repeat(MAX_RUNS))).toEqual(Array(MAX_RUNS).fill(code("a")));
    const over = parse("`a`".repeat(MAX_RUNS + 1));
    expect(over).toHaveLength(MAX_RUNS + 1);
    expect(over.at(-2)).toEqual(code("a"));
    expect(over.at(-1)).toBe("`a`");
  });

  it("makes as many timestamps as their own bound allows, and shows the rest as written", () => {
    const stamp = { kind: "timestamp", iso: "1970-01-01T00:00:00.000Z", text: "03:00", style: "t" };
    const stamps = "<t:0:t>".repeat(MAX_TIMESTAMPS);
    expect(parse(stamps)).toEqual(Array(MAX_TIMESTAMPS).fill(stamp));
    // Nothing after the last one is read, on its line or after it.
    const nodes = parse(`**a** ${stamps}<t:0:t> **b**\n# c`);
    expect(nodes.slice(0, 2)).toEqual([{ kind: "bold", children: "a" }, " "]);
    expect(nodes.slice(2, -3)).toEqual(Array(MAX_TIMESTAMPS).fill(stamp));
    expect(nodes.slice(-3)).toEqual(["<t:0:t> **b**", { kind: "break" }, "# c"]);
  });

  it("ends a list and the lines after it at the bound", () => {
    const lines = Array.from({ length: MAX_RUNS + 5 }, (_, i) => `- ${i}`);
    const nodes = parse([...lines, "**after**"].join("\n"));
    expect(nodes).toHaveLength(2);
    const list = nodes[0] as Extract<MarkupNode, { kind: "list" }>;
    expect(list.items).toHaveLength(MAX_RUNS);
    expect(nodes[1]).toBe([...lines.slice(MAX_RUNS), "**after**"].join("\n"));
  });

  it("shows the rest of a run's inside as written once the bound falls in it", () => {
    const nodes = parse("`a`".repeat(MAX_RUNS - 1) + "**b `c` `d`** `e`\n# f");
    // The bold run still closes on its marker, but nothing after the bound is read.
    expect(nodes.slice(MAX_RUNS - 1)).toEqual([
      { kind: "bold", children: ["b ", code("c"), " `d`"] },
      " `e`",
      { kind: "break" },
      "# f",
    ]);
  });
});
