import type { MarkupNode, Runs } from "./nodes";

/**
 * A compact, readable form of an element tree for test tables, e.g.
 * `<h1>a <b>b</b></h1>`, `<ol><li [x]>done</li></ol>`, `<a href=…>label</a>`.
 */
export function show(nodes: readonly MarkupNode[]): string {
  return nodes.map(showNode).join("");
}

function showNode(node: MarkupNode): string {
  if (typeof node === "string") return node;
  switch (node.kind) {
    case "codeBlock":
      return `<pre${node.language ? ` ${node.language}` : ""}>${node.text}</pre>`;
    case "heading":
      return `<h${node.level}>${showInline(node.children)}</h${node.level}>`;
    case "subtext":
      return `<sub>${showInline(node.children)}</sub>`;
    case "list": {
      const tag = node.ordered ? "ol" : "ul";
      const items = node.items.map((item) => {
        const box = item.checked === null ? "" : item.checked ? " [x]" : " [ ]";
        return `<li${box}>${showInline(item.children)}</li>`;
      });
      return `<${tag}>${items.join("")}</${tag}>`;
    }
    case "quote":
      return `<q>${showInline(node.children)}</q>`;
    case "break":
      return "<br>";
    default:
      return showInline([node]);
  }
}

const TAGS = { bold: "b", italic: "i", strike: "s", spoiler: "sp" } as const;

export function showInline(runs: Runs): string {
  if (typeof runs === "string") return runs;
  return runs
    .map((node) => {
      if (typeof node === "string") return node;
      switch (node.kind) {
        case "code":
          return `<code>${node.text}</code>`;
        case "link":
          return `<a ${node.href}>${showInline(node.children)}</a>`;
        case "timestamp":
          return `<time ${node.iso}>${node.text}</time>`;
        default:
          return `<${TAGS[node.kind]}>${showInline(node.children)}</${TAGS[node.kind]}>`;
      }
    })
    .join("");
}
