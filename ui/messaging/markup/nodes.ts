/** The display elements a message text turns into: plain data, drawn by `MessageMarkup`. */

/** Style letters of the `<t:…>` construct; `""` stands for a timestamp written without one. */
export type TimestampStyle = "" | "f" | "F" | "R" | "d" | "D" | "t" | "T";

/** A run inside one line of text. */
export type InlineNode =
  | { kind: "text"; text: string }
  | { kind: "code"; text: string }
  | { kind: "bold" | "italic" | "strike" | "spoiler"; children: InlineNode[] }
  /** A bare URL has one text child; a masked link's label is formatted. */
  | { kind: "link"; href: string; children: InlineNode[] }
  /** `iso` is the instant in UTC; `text` is what the reader sees. */
  | { kind: "timestamp"; iso: string; text: string; style: TimestampStyle };

/** One item of a list, with its optional read-only task box. */
export interface ListItem {
  checked: boolean | null;
  children: InlineNode[];
}

/** A top-level element: a block, a forced line break, or a run of a plain line. */
export type MarkupNode =
  | InlineNode
  | { kind: "codeBlock"; text: string; language: string }
  | { kind: "heading"; level: 1 | 2 | 3; children: InlineNode[] }
  | { kind: "subtext"; children: InlineNode[] }
  | { kind: "list"; ordered: boolean; items: ListItem[] }
  | { kind: "quote"; children: InlineNode[] }
  | { kind: "break" };
