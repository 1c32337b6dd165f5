/**
 * Message texts shared by the markup benchmark and the tests that hold the parser's output
 * fixed: a seeded chat corpus, the same on every run, and hostile single messages.
 */

/** A small seeded generator: the same seed gives the same texts everywhere. */
export function mulberry32(seed: number): () => number {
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

/** `count` chat messages, with each kind of markup in the share a lively channel has. */
export function chatCorpus(count: number): string[] {
  const random = mulberry32(2024);
  const pick = <T>(list: readonly T[]) => list[Math.floor(random() * list.length)];
  const sentence = (min: number, max: number) => {
    const n = min + Math.floor(random() * (max - min + 1));
    return Array.from({ length: n }, () => pick(WORDS)).join(" ");
  };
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

/** `unit` repeated to exactly `size` characters. */
const fill = (unit: string, size: number) =>
  unit.repeat(Math.ceil(size / unit.length)).slice(0, size);

/**
 * Texts that make a plain left-to-right renderer search the whole rest of the text for
 * every opener at every step, try every `[` against the rest of the line, or build a
 * great many elements, or costly ones (dates formatted for the reader); each about `size`
 * characters long.
 */
export function hostileMessages(size: number): Array<[string, string]> {
  return [
    ["stars", fill("*", size)],
    ["single stars between words", fill("a * b ", size)],
    ["unmatched ** after pairs", fill("**a** ", size) + "**"],
    ["italic runs and one backtick at the end", fill("*a* ", size) + "`"],
    ["backticks", fill("`", size)],
    ["nested || ** ~~ that never close", fill("||**~~*", size)],
    ["closed nesting", fill("||**~~*a*~~**|| ", size)],
    ["open brackets", fill("[", size)],
    ["masked links without their )", fill("[a](http://x", size)],
    ["failed timestamps", fill("<t:1 ", size)],
    ["timestamps with date and time", fill("<t:1:f>", size)],
    ["bare URLs", fill("http://a.b/c. ", size)],
    ["lines of quotes, lists and headings", fill("> **a**\n- b *c*\n# d\n", size)],
  ];
}
