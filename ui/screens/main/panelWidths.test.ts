import { describe, expect, it } from "vitest";
import { createPanelWidths, draggedChannelWidth, draggedRightWidth } from "./panelWidths";

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
    removeItem: (k: string) => void data.delete(k),
  };
}

describe("panel widths", () => {
  it.each([
    [{}, 288, 320],
    [{ zelvo_channel_panel_width: "250", zelvo_right_panel_width_v2: "500" }, 260, 420],
    [{ zelvo_channel_panel_width: "abc", zelvo_right_panel_width_v2: "300" }, 288, 300],
  ])("stored %o loads as %i and %i and is written back at once", (stored, channel, right) => {
    const storage = memoryStorage(stored);
    const widths = createPanelWidths(storage);
    expect(widths.get()).toEqual({ channel, right });
    expect(storage.data.get("zelvo_channel_panel_width")).toBe(String(channel));
    expect(storage.data.get("zelvo_right_panel_width_v2")).toBe(String(right));
  });

  it.each([
    // channel panel: grows to the right, held within 240–300 while dragging
    [draggedChannelWidth, 288, 100, 212, 300],
    [draggedChannelWidth, 288, 100, 90, 278],
    [draggedChannelWidth, 288, 100, -200, 240],
    // right panel: grows to the left, held within 280–420
    [draggedRightWidth, 320, 900, 850, 370],
    [draggedRightWidth, 320, 900, 400, 420],
    [draggedRightWidth, 320, 900, 1000, 280],
  ])("%o from %i px, press at %i, pointer at %i → %i px", (drag, start, from, to, width) => {
    expect(drag(start, from, to)).toBe(width);
  });

  it("stores each new width", () => {
    const storage = memoryStorage();
    const widths = createPanelWidths(storage);
    widths.setChannel(250);
    expect(storage.data.get("zelvo_channel_panel_width")).toBe("250");
    // the next start brings a narrow dragged width into the stored range
    expect(createPanelWidths(storage).get().channel).toBe(260);
  });
});
