import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { bench, describe } from "vitest";
import MarkdownIt from "markdown-it";
import { Marked } from "marked";
import { MessageMarkup } from "../ui/messaging/markup/MessageMarkup";
import { renderMarkup } from "../ui/messaging/markup/render";

// Message markup: messages per second on a generated chat corpus, against two general
// markdown libraries, and the time for single hostile messages of about 100 KB.
// Messages per second = the reported hz × 10,000 for the corpus tasks.

const NOW = 1_700_000_000_000;

/** A small seeded generator: the corpus is the same on every run. */
function mulberry32(seed: number): () => number {
  let a = seed;
  return () => {
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const WORDS = (
  "привет как дела сегодня вечером играем в рейд кто со мной я буду через минут " +
  "согласен нет да ладно спасибо отлично смотри вот это патч сервер лагает опять " +
  "hello guys what is the plan for tonight ok sure build is green deploy now lol " +
  "😀 👍 🔥 ❤️ 🎉"
).split(" ");

function corpus(count: number): string[] {
  const random = mulberry32(2024);
  const pick = <T>(list: readonly T[]) => list[Math.floor(random() * list.length)];
  const sentence = (min: number, max: number) => {
    const n = min + Math.floor(random() * (max - min + 1));
    return Array.from({ length: n }, () => pick(WORDS)).join(" ");
  };
  // Share of each kind of message, as it might be in a lively channel.
  const kinds: Array<[number, () => string]> = [
    [55, () => sentence(2, 18)],
    [10, () => `${sentence(1, 6)} **${sentence(1, 3)}** ${sentence(1, 6)}`],
    [5, () => `${sentence(1, 5)} *${sentence(1, 3)}* и ~~${sentence(1, 2)}~~`],
    [5, () => `запусти \`npm run ${pick(WORDS)}\` и ${sentence(1, 6)}`],
    [5, () => `${sentence(1, 4)} https://example.com/${pick(WORDS)}?page=${pick(WORDS)}.`],
    [2, () => `[${sentence(1, 3)}](https://docs.example.org/a/b) ${sentence(0, 4)}`],
    [3, () => `> ${sentence(3, 10)}\n${sentence(2, 8)}`],
    [2, () => `- ${sentence(1, 4)}\n- [x] ${sentence(1, 4)}\n- [ ] ${sentence(1, 4)}`],
    [2, () => `\`\`\`ts\nconst a = ${Math.floor(random() * 99)};\nconsole.log(a * 2);\n\`\`\``],
    [2, () => `спойлер: ||${sentence(2, 6)}||`],
    [1, () => `# ${sentence(1, 4)}\n${sentence(4, 12)}`],
    [1, () => `-# ${sentence(2, 6)}`],
    [2, () => `встречаемся <t:${1_700_000_000 + Math.floor(random() * 1e6)}:R>`],
    [5, () => `${sentence(3, 12)}\n${sentence(3, 12)}\n${sentence(1, 5)}`],
  ];
  const total = kinds.reduce((sum, [weight]) => sum + weight, 0);
  const one = () => {
    let roll = random() * total;
    for (const [weight, make] of kinds) {
      roll -= weight;
      if (roll < 0) return make();
    }
    return sentence(2, 8);
  };
  return Array.from({ length: count }, one);
}

const messages = corpus(10_000);
const markdownIt = new MarkdownIt({ linkify: true });
const marked = new Marked({ gfm: true, breaks: true, async: false });

// Every task returns a figure so that no work can be skipped as unused.
let sink = 0;

describe("chat corpus, 10,000 messages", () => {
  bench("renderMarkup (element tree)", () => {
    for (const text of messages) sink += renderMarkup(text, NOW, { timeZone: "UTC" }).length;
  });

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

const KB100 = 100_000;
const fill = (unit: string) => unit.repeat(Math.ceil(KB100 / unit.length)).slice(0, KB100);

// Texts that make a plain left-to-right renderer search the whole rest of the text for
// every opener at every step, or try every `[` against the rest of the line.
const hostile: Array<[string, string]> = [
  ["stars", fill("*")],
  ["single stars between words", fill("a * b ")],
  ["unmatched ** after pairs", fill("**a** ") + "**"],
  ["italic runs and one backtick at the end", fill("*a* ") + "`"],
  ["backticks", fill("`")],
  ["nested || ** ~~ that never close", fill("||**~~*")],
  ["closed nesting", fill("||**~~*a*~~**|| ")],
  ["open brackets", fill("[")],
  ["masked links without their )", fill("[a](http://x")],
  ["failed timestamps", fill("<t:1 ")],
  ["bare URLs", fill("http://a.b/c. ")],
  ["lines of quotes, lists and headings", fill("> **a**\n- b *c*\n# d\n")],
];

describe("hostile single messages, 100 KB each", () => {
  for (const [name, text] of hostile) {
    bench(name, () => {
      sink += renderMarkup(text, NOW, { timeZone: "UTC" }).length;
    });
  }
});

// The same hostile texts at four times the length take about four times as long: no step
// searches the whole rest of the text again.
describe("growth with length", () => {
  for (const size of [25_000, 100_000, 400_000]) {
    const text = "*a* ".repeat(size / 4) + "`";
    bench(`italic runs and one backtick at the end, ${size / 1000} KB`, () => {
      sink += renderMarkup(text, NOW, { timeZone: "UTC" }).length;
    });
  }
});

export { sink };
