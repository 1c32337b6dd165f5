import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { ContextMenu } from "./ContextMenu";
import { placeContextMenu, type ContextMenuEntry } from "./contextMenu";

describe("context menu placement", () => {
  it.each([
    // 5 entries at y 700 in a 760 px window: 760 − 5 × 34 − 16
    { x: 300, y: 700, n: 5, width: 1280, height: 760, left: 300, top: 574 },
    { x: 10, y: 100, n: 5, width: 1280, height: 760, left: 10, top: 100 },
    { x: 2, y: 2, n: 5, width: 1280, height: 760, left: 8, top: 8 },
    // near the right edge the 200 px menu plus room is kept inside
    { x: 1270, y: 100, n: 1, width: 1280, height: 760, left: 1048, top: 100 },
    // more entries than fit: pinned to the top edge, never above it
    { x: 50, y: 300, n: 40, width: 1280, height: 760, left: 50, top: 8 },
  ])("$n entries at ($x, $y) in $width×$height → ($left, $top)", (c) => {
    expect(placeContextMenu(c.x, c.y, c.n, { innerWidth: c.width, innerHeight: c.height })).toEqual(
      { left: c.left, top: c.top },
    );
  });
});

function entries(onCopy = vi.fn(), onDelete = vi.fn()): ContextMenuEntry[] {
  return [
    { kind: "item", label: "Копировать", onSelect: onCopy },
    { kind: "separator" },
    { kind: "item", label: "Закрепить", disabled: true, onSelect: vi.fn() },
    { kind: "item", label: "Удалить", danger: true, onSelect: onDelete },
  ];
}

describe("context menu", () => {
  it("is a menu of menu items; choosing an item runs it and then closes", async () => {
    const onCopy = vi.fn();
    const onClose = vi.fn(() => expect(onCopy).toHaveBeenCalled());
    render(<ContextMenu x={40} y={40} entries={entries(onCopy)} onClose={onClose} />);
    expect(screen.getByRole("menu")).toBeTruthy();
    expect(screen.getAllByRole("menuitem").map((i) => i.textContent)).toEqual([
      "Копировать",
      "Закрепить",
      "Удалить",
    ]);
    await userEvent.click(screen.getByRole("menuitem", { name: "Копировать" }));
    expect(onCopy).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("keeps a disabled item inert and the menu open", async () => {
    const onClose = vi.fn();
    const list = entries();
    render(<ContextMenu x={40} y={40} entries={list} onClose={onClose} />);
    const disabled = screen.getByRole("menuitem", { name: "Закрепить" });
    await userEvent.click(disabled);
    expect((list[2] as { onSelect: () => void }).onSelect).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
  });

  it.each([
    ["a press outside", () => fireEvent.mouseDown(document.body)],
    ["Escape", () => fireEvent.keyDown(document.body, { key: "Escape" })],
    ["a window resize", () => fireEvent(window, new Event("resize"))],
    ["a scroll anywhere", () => fireEvent.scroll(document.getElementById("scroller")!)],
  ])("closes on %s", (_, act) => {
    const onClose = vi.fn();
    render(
      <div>
        <div id="scroller" />
        <ContextMenu x={40} y={40} entries={entries()} onClose={onClose} />
      </div>,
    );
    act();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("stays open when a button is pressed on its separator", () => {
    const onClose = vi.fn();
    render(<ContextMenu x={40} y={40} entries={entries()} onClose={onClose} />);
    fireEvent.mouseDown(screen.getByRole("separator"));
    expect(onClose).not.toHaveBeenCalled();
  });

  it("walks the enabled items with the arrow keys", async () => {
    render(<ContextMenu x={40} y={40} entries={entries()} onClose={vi.fn()} />);
    await userEvent.keyboard("{ArrowDown}");
    expect(document.activeElement?.textContent).toBe("Копировать");
    await userEvent.keyboard("{ArrowDown}");
    expect(document.activeElement?.textContent).toBe("Удалить");
    await userEvent.keyboard("{ArrowDown}");
    expect(document.activeElement?.textContent).toBe("Копировать");
  });
});
