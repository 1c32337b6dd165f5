import { mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { bench, describe } from "vitest";
import MarkdownIt from "markdown-it";
import { Marked } from "marked";
import { MessageMarkup } from "../ui/messaging/markup/MessageMarkup";
import { chatCorpus, hostileMessages } from "../ui/messaging/markup/corpus.fixture";
import { renderMarkup as renderMarkupLive } from "../ui/messaging/markup/render";

// Message markup against two general markdown libraries on a generated chat corpus, and
// single hostile messages of 100 KB.
//
// Same work on both sides: text → tree. Ours is `renderMarkup` (the element tree the view
// draws); a peer's is its own tree of the same message: marked's `lexer` (block tokens with
// their inline tokens) and markdown-it's `parse` (block tokens with inline children, links
// found by linkify). Both peers are set up to read what ours reads (GFM, line breaks, bare
// links). Rendering to HTML is left out on their side, as drawing is on ours; the bench
// tasks at the end also show both with HTML and ours drawn to a string by React.

const NOW = 1_700_000_000_000;
const UTC = { timeZone: "UTC" };

// The runner loads our modules through its own loader, which keeps imports live through
// getters, and the peers as Node loads them: read once, ours is called as directly as theirs.
const renderMarkup = renderMarkupLive;

// Messages arrive in JSON from the service: flat strings, not the ropes concatenation makes.
const messages: string[] = JSON.parse(JSON.stringify(chatCorpus(10_000)));
const markdownIt = new MarkdownIt({ linkify: true });
const marked = new Marked({ gfm: true, breaks: true, async: false });

// Every task returns a figure so that no work can be skipped as unused.
let sink = 0;

const parsers = {
  ours: () => {
    for (const text of messages) sink += renderMarkup(text, NOW, UTC).length;
  },
  marked: () => {
    for (const text of messages) sink += marked.lexer(text).length;
  },
  "markdown-it": () => {
    for (const text of messages) sink += markdownIt.parse(text, {}).length;
  },
};
type Parser = keyof typeof parsers;

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

/** Milliseconds of one call of `run`, averaged over `times` calls. */
function timed(run: () => void, times: number): number {
  const start = performance.now();
  for (let i = 0; i < times; i++) run();
  return (performance.now() - start) / times;
}

/**
 * Messages per second of each parser over the whole corpus, in interleaved rounds (each
 * round runs all three, in a turning order), so that a change in the machine's load falls
 * on all of them alike; the median round counts.
 */
function corpusRates(): Record<Parser, number> {
  const names = Object.keys(parsers) as Parser[];
  const rounds: Record<Parser, number[]> = { ours: [], marked: [], "markdown-it": [] };
  for (const name of names) timed(parsers[name], 3); // warm up the compilers
  for (let round = 0; round < 11; round++) {
    for (let k = 0; k < names.length; k++) {
      const name = names[(round + k) % names.length];
      // Ours is quick: several passes per round keep its timing well above the clock's grain.
      const ms = timed(parsers[name], name === "ours" ? 5 : 1);
      rounds[name].push((messages.length * 1000) / ms);
    }
  }
  return {
    ours: median(rounds.ours),
    marked: median(rounds.marked),
    "markdown-it": median(rounds["markdown-it"]),
  };
}

/**
 * Milliseconds per hostile message, the collection of its elements included: the message
 * is read again and again for a while with nothing kept, so the young generation fills
 * with its elements and is swept within the time taken; the median of three such runs.
 * A message of more runs than the renderer makes (`MAX_RUNS`) is read up to that bound and
 * its rest kept as written, as a list shows it; so are its timestamps past `MAX_TIMESTAMPS`.
 */
function hostileTimes(): Array<[string, number]> {
  return hostileMessages(100_000).map(([name, text]) => {
    const once = () => {
      sink += renderMarkup(text, NOW, UTC).length;
    };
    timed(once, 5);
    const runs: number[] = [];
    for (let run = 0; run < 3; run++) {
      let times = 0;
      const start = performance.now();
      while (times < 20 || performance.now() - start < 250) {
        once();
        times++;
      }
      runs.push((performance.now() - start) / times);
    }
    return [name, median(runs)];
  });
}

interface Row {
  goal: string;
  ours: number;
  peer: number | null;
  unit: string;
  ratio: number | null;
  target: string;
  met: boolean;
}

function goalRows(): Row[] {
  const rates = corpusRates();
  const peer: Parser = rates.marked >= rates["markdown-it"] ? "marked" : "markdown-it";
  const ratio = rates.ours / rates[peer];
  const hostile = hostileTimes();
  const [worstName, worst] = hostile.reduce((a, b) => (b[1] > a[1] ? b : a));

  console.log("markup, chat corpus of 10,000 messages, text → tree, messages per second:");
  for (const [name, rate] of Object.entries(rates)) {
    console.log(`  ${name.padEnd(12)} ${Math.round(rate).toString().padStart(9)}`);
  }
  console.log("markup, hostile 100 KB messages, ms each (collection included):");
  for (const [name, ms] of hostile) console.log(`  ${ms.toFixed(2).padStart(6)}  ${name}`);

  return [
    {
      goal: `markup: chat corpus, text → tree (peer: ${peer}, the faster)`,
      ours: Math.round(rates.ours),
      peer: Math.round(rates[peer]),
      unit: "msg/s",
      ratio,
      target: "≥ 10×",
      met: ratio >= 10,
    },
    {
      goal: `markup: slowest of ${hostile.length} hostile 100 KB messages (${worstName})`,
      ours: worst,
      peer: null,
      unit: "ms",
      ratio: null,
      target: "< 10 ms",
      met: worst < 10,
    },
  ];
}

function writeRows(rows: Row[]): void {
  const dir = process.env.ZELVO_BENCH_RESULTS ?? resolve("build", "bench", "results");
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, "markup.json"), JSON.stringify({ rows }, null, 2) + "\n");
}

// The goals are measured while this file loads, before the benchmarks below: Vitest's
// benchmark runner has no hooks, and its tasks run one after another rather than in the
// interleaved rounds a fair comparison on a shared machine needs.
writeRows(goalRows());

describe("chat corpus, 10,000 messages", () => {
  bench("renderMarkup (element tree)", parsers.ours);
  bench("marked.lexer (token tree)", parsers.marked);
  bench("markdown-it parse (token tree)", parsers["markdown-it"]);

  bench("renderMarkup + React to a string", () => {
    for (const text of messages) {
      const element = createElement(MessageMarkup, { content: text, now: NOW, timeZone: "UTC" });
      sink += renderToStaticMarkup(element).length;
    }
  });

  bench("marked (parse + HTML string)", () => {
    for (const text of messages) sink += (marked.parse(text) as string).length;
  });

  bench("markdown-it (parse + HTML string)", () => {
    for (const text of messages) sink += markdownIt.render(text).length;
  });
});

describe("hostile single messages, 100 KB each", () => {
  for (const [name, text] of hostileMessages(100_000)) {
    bench(name, () => {
      sink += renderMarkup(text, NOW, UTC).length;
    });
  }
});

// A text four times as long takes about four times as long: no step searches the whole
// rest of the text again. (Failed timestamps make one plain run, so the figures are not
// blurred by the collection of a large output, as those of long texts full of runs are.)
describe("growth with length", () => {
  for (const size of [25_000, 100_000, 400_000]) {
    const text = "<t:1 ".repeat(size / 5);
    bench(`failed timestamps, ${size / 1000} KB`, () => {
      sink += renderMarkup(text, NOW, UTC).length;
    });
  }
});

export { sink };
