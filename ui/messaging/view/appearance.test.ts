import { describe, expect, it } from "vitest";
import { MemoryStorage } from "../../test/memoryStorage";
import { createAppearance, stepZoom } from "./appearance";

describe("chat zoom and density", () => {
  it.each([
    [0.9, -1, 0.85],
    [0.85, -1, 0.85],
    [1.2, 1, 1.25],
    [1.25, 1, 1.25],
    [1, 1, 1.05],
    [1.05, -1, 1],
  ] as const)("%f step %i → %f", (zoom, dir, next) => {
    expect(stepZoom(zoom, dir)).toBe(next);
  });

  it.each([
    [{}, 1, "cozy"],
    [{ zelvo_chat_zoom: "2", zelvo_message_density: "compact" }, 1.25, "compact"],
    [{ zelvo_chat_zoom: "abc", zelvo_message_density: "Compact" }, 1, "cozy"],
  ])("loads %j", (stored, zoom, density) => {
    const storage = new MemoryStorage(stored);
    const appearance = createAppearance(storage);
    expect(appearance.store.getState()).toEqual({ zoom, density });
    expect(storage.getItem("zelvo_chat_zoom")).toBe(String(zoom));
  });

  it("stores each change", () => {
    const storage = new MemoryStorage();
    const appearance = createAppearance(storage);
    appearance.zoom(1);
    appearance.setDensity("compact");
    expect(storage.getItem("zelvo_chat_zoom")).toBe("1.05");
    expect(storage.getItem("zelvo_message_density")).toBe("compact");
  });
});
