import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MessageMarkup } from "./MessageMarkup";

const draw = (content: string) =>
  render(<MessageMarkup content={content} now={0} timeZone="UTC" />).container;

describe("message markup view", () => {
  it("draws blocks with their style classes and attributes", () => {
    const root = draw(
      [
        "```js",
        "let a = 1;",
        "```",
        "# Один",
        "## Два",
        "### Три",
        "-# мелко",
        "- [x] сделано",
        "- [ ] не сделано",
        "5. первый",
        "9. второй",
        "> цитата",
      ].join("\n"),
    );
    const code = root.querySelector("pre.code-block")!;
    expect(code.getAttribute("data-language")).toBe("js");
    expect(code.textContent).toBe("let a = 1;");
    for (const [level, text] of [
      [1, "Один"],
      [2, "Два"],
      [3, "Три"],
    ] as const) {
      const heading = screen.getByRole("heading", { level, name: text });
      expect(heading.className).toBe(`message-heading is-h${level}`);
    }
    expect(root.querySelector(".message-subtext")!.textContent).toBe("мелко");

    const [tasks, numbered] = root.querySelectorAll(".message-list-block");
    expect(tasks.tagName).toBe("UL");
    expect(numbered.tagName).toBe("OL");
    expect(numbered.getAttribute("start")).toBeNull();
    expect([...numbered.querySelectorAll("li")].map((li) => li.textContent)).toEqual([
      "первый",
      "второй",
    ]);
    const done = screen.getByRole("checkbox", { name: "Выполнено" }) as HTMLInputElement;
    const open = screen.getByRole("checkbox", { name: "Не выполнено" }) as HTMLInputElement;
    expect([done.checked, open.checked]).toEqual([true, false]);
    expect(root.querySelector("blockquote")!.textContent).toBe("цитата");
  });

  it("leaves task boxes as they are when clicked", async () => {
    draw("- [ ] не трогать");
    const box = screen.getByRole("checkbox", { name: "Не выполнено" }) as HTMLInputElement;
    await userEvent.click(box);
    expect(box.checked).toBe(false);
  });

  it("opens links in a new window without a referrer", () => {
    draw("[сайт](https://e.com/a) и http://b.org/x.");
    const masked = screen.getByRole("link", { name: "сайт" });
    const bare = screen.getByRole("link", { name: "http://b.org/x" });
    for (const link of [masked, bare]) {
      expect(link.getAttribute("target")).toBe("_blank");
      expect(link.getAttribute("rel")).toBe("noopener noreferrer");
      expect(link.getAttribute("referrerpolicy")).toBe("no-referrer");
    }
    expect(masked.getAttribute("href")).toBe("https://e.com/a");
    expect(bare.getAttribute("href")).toBe("http://b.org/x");
  });

  it("never nests one link in another", () => {
    const root = draw("[http://inner.org](https://outer.org)");
    expect(root.querySelectorAll("a")).toHaveLength(1);
    expect(screen.getByRole("link").getAttribute("href")).toBe("https://outer.org");
    expect(screen.getByRole("link").textContent).toBe("http://inner.org");
  });

  it("makes spoilers reachable by keyboard", async () => {
    draw("до ||тайна|| после");
    const spoiler = screen.getByText("тайна");
    expect(spoiler.className).toBe("spoiler");
    await userEvent.tab();
    expect(document.activeElement).toBe(spoiler);
  });

  it("marks timestamps with their instant in UTC", () => {
    const root = draw("<t:0:d> <t:86400:R>");
    const [date, relative] = root.querySelectorAll("time");
    expect(date.getAttribute("datetime")).toBe("1970-01-01T00:00:00.000Z");
    expect(date.textContent).toBe("01.01.1970");
    expect(relative.textContent).toBe("завтра");
  });

  it("shows markup of the page itself as text", () => {
    const hostile = '<img src=x onerror="alert(1)"> <b>жирный</b> [x](javascript:alert(1))';
    const root = draw(hostile);
    expect(root.querySelector("img, b, script")).toBeNull();
    expect(root.querySelector("a")).toBeNull();
    expect(root.textContent).toBe(hostile);
  });

  it("draws runs and line breaks in order", () => {
    const root = draw("**ж** *к* ~~з~~ `к`\n> a\n> b");
    const markup = root.querySelector(".message-markup")!;
    expect(markup.innerHTML).toBe(
      '<strong>ж</strong> <em>к</em> <s>з</s> <code class="inline-code">к</code><br>' +
        '<blockquote class="message-quote">a</blockquote><br>' +
        '<blockquote class="message-quote">b</blockquote>',
    );
  });
});
