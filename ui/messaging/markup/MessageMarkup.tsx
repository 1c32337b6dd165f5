import type { ReactNode } from "react";
import type { Inline, ListItem, MarkupNode, Runs } from "./nodes";
import { useMarkupClock } from "./clock";
import { followsClock, parsedMarkup } from "./parsed";
import "./markup.css";

interface Props {
  /** The message text, after any prefix the message view removes. */
  content: string;
  /**
   * The time relative timestamps are measured from; without it the view follows the
   * shared clock, and only when the text holds such a timestamp.
   */
  now?: number;
  /** The reader's zone unless given (tests and previews fix it). */
  timeZone?: string;
}

/**
 * A message text with its markup, drawn from typed elements: never inserted as HTML.
 * Texts are parsed once; one with a relative timestamp follows the clock (or the time
 * the caller passes).
 */
export function MessageMarkup({ content, now, timeZone }: Props) {
  const clock = useMarkupClock(now === undefined && followsClock(content));
  const nodes = parsedMarkup(content, now ?? clock, timeZone);
  return <div className="message-markup">{nodes.map(block)}</div>;
}

function block(node: MarkupNode, key: number): ReactNode {
  if (typeof node === "string") return node;
  switch (node.kind) {
    case "codeBlock":
      return (
        <pre key={key} className="code-block" data-language={node.language || undefined}>
          <code>{node.text}</code>
        </pre>
      );
    case "heading": {
      const Heading = (["h1", "h2", "h3"] as const)[node.level - 1];
      return (
        <Heading key={key} className={`message-heading is-h${node.level}`}>
          {runs(node.children, false)}
        </Heading>
      );
    }
    case "subtext":
      return (
        <small key={key} className="message-subtext">
          {runs(node.children, false)}
        </small>
      );
    case "list": {
      const List = node.ordered ? "ol" : "ul";
      return (
        <List key={key} className="message-list-block">
          {node.items.map(listItem)}
        </List>
      );
    }
    case "quote":
      return (
        <blockquote key={key} className="message-quote">
          {runs(node.children, false)}
        </blockquote>
      );
    case "break":
      return <br key={key} />;
    default:
      return inline(node, key, false);
  }
}

function listItem(item: ListItem, key: number): ReactNode {
  return (
    <li key={key} className={item.checked === null ? undefined : "is-task"}>
      {item.checked !== null && (
        <input
          type="checkbox"
          className="message-task-box"
          checked={item.checked}
          readOnly
          disabled
          aria-label={item.checked ? "Выполнено" : "Не выполнено"}
        />
      )}
      {runs(item.children, false)}
    </li>
  );
}

function runs(children: Runs, inLink: boolean): ReactNode {
  if (typeof children === "string") return children;
  return children.map((node, key) => inline(node, key, inLink));
}

/** `inLink`: a link inside a link's label is shown as its text (anchors cannot nest). */
function inline(node: Inline, key: number, inLink: boolean): ReactNode {
  if (typeof node === "string") return node;
  switch (node.kind) {
    case "code":
      return (
        <code key={key} className="inline-code">
          {node.text}
        </code>
      );
    case "bold":
      return <strong key={key}>{runs(node.children, inLink)}</strong>;
    case "italic":
      return <em key={key}>{runs(node.children, inLink)}</em>;
    case "strike":
      return <s key={key}>{runs(node.children, inLink)}</s>;
    case "spoiler":
      return (
        <span key={key} className="spoiler" tabIndex={0}>
          {runs(node.children, inLink)}
        </span>
      );
    case "link":
      if (inLink || !isWebUrl(node.href)) return <span key={key}>{runs(node.children, true)}</span>;
      return (
        <a
          key={key}
          className="message-link"
          href={node.href}
          target="_blank"
          rel="noopener noreferrer"
          referrerPolicy="no-referrer"
        >
          {runs(node.children, true)}
        </a>
      );
    case "timestamp":
      return (
        <time key={key} className="message-timestamp" dateTime={node.iso}>
          {node.text}
        </time>
      );
  }
}

/** Only web addresses are ever linked. */
function isWebUrl(href: string): boolean {
  return /^https?:\/\//i.test(href);
}
