import { describe, expect, it } from "vitest";
import { applyTheme, readThemeMode } from "./theme";

describe("theme", () => {
  it.each([
    [null, "light"],
    ["dark", "dark"],
    ["light", "light"],
    ["DARK", "light"],
    ["", "light"],
  ])("stored %j loads as %s", (stored, expected) => {
    const storage = { getItem: () => stored };
    expect(readThemeMode(storage)).toBe(expected);
  });

  it("marks the root with the mode and the matching colour scheme", () => {
    const root = document.createElement("html");
    applyTheme("dark", root);
    expect(root.dataset.theme).toBe("dark");
    expect(root.style.colorScheme).toBe("dark");
    applyTheme("light", root);
    expect(root.dataset.theme).toBe("light");
  });
});
