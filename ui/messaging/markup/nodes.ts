/**
 * The display elements a message text turns into: plain data, drawn by `MessageMarkup`.
 *
 * The tree is kept small, for it is built for every message a list shows: a plain run is
 * the string itself, and the runs of a text that is one plain run (or none) are that
 * string, not an array holding it.
 */

/** Style letters of the `<t:…>` construct; `""` stands for a timestamp written without one. */
export type TimestampStyle = "" | "f" | "F" | "R" | "d" | "D" | "t" | "T";

/** A run inside one line of text: plain text, or a formatted run. */
export type Inline = string | InlineNode;

/** The runs of one text: a string when they are one plain run or none (`""`). */
export type Runs = string | Inline[];

/** A formatted run. */
export type InlineNode =
  | { kind: "code"; text: string }
  | { kind: "bold" | "italic" | "strike" | "spoiler"; children: Runs }
  /** A masked link's label is formatted; a bare URL's children are its `href` itself. */
  | { kind: "link"; href: string; children: Runs }
  /** `iso` is the instant in UTC; `text` is what the reader sees. */
  | { kind: "timestamp"; iso: string; text: string; style: TimestampStyle };

/** One item of a list, with its optional read-only task box. */
export interface ListItem {
  checked: boolean | null;
  children: Runs;
}

/** A block: everything of the top level that is not a run of a plain line. */
export type BlockNode =
  | { kind: "codeBlock"; text: string; language: string }
  | { kind: "heading"; level: 1 | 2 | 3; children: Runs }
  | { kind: "subtext"; children: Runs }
  | { kind: "list"; ordered: boolean; items: ListItem[] }
  | { kind: "quote"; children: Runs }
  | { kind: "break" };

/** A top-level element: a block, a forced line break, or a run of a plain line. */
export type MarkupNode = Inline | BlockNode;
