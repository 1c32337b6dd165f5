import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import { ChannelUnreadMark, RailUnreadMark } from "./UnreadMarks";

describe("unread marks", () => {
  it("a channel with a count shows the number, not the mark, even when unread", () => {
    const { container } = render(<ChannelUnreadMark count={3} unread />);
    expect(container.textContent).toBe("3");
    expect(screen.queryByRole("img", { name: "Непрочитано" })).toBeNull();
  });

  it("an unread channel without a count carries the labelled mark", () => {
    render(<ChannelUnreadMark count={0} unread />);
    expect(screen.getByRole("img", { name: "Непрочитано" })).toBeTruthy();
  });

  it("a read channel without mentions shows nothing", () => {
    const { container } = render(<ChannelUnreadMark count={0} unread={false} />);
    expect(container.innerHTML).toBe("");
  });

  it.each([
    [{ mentions: 4, unread: 2 }, "4", false],
    [{ mentions: 0, unread: 2 }, "", true],
    [{ mentions: 0, unread: 0 }, "", false],
    [undefined, "", false],
  ])("rail mark for %j", (summary, text, dot) => {
    const { container } = render(<RailUnreadMark summary={summary} />);
    expect(container.textContent).toBe(text);
    expect(screen.queryByRole("img", { name: "Непрочитано" }) !== null).toBe(dot);
  });
});
