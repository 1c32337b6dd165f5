import { describe, expect, it } from "vitest";
import { headerName, slowModeShort } from "./headerText";

describe("chat header texts", () => {
  it.each([
    [5, "5с"],
    [59, "59с"],
    [60, "1м"],
    [90, "2м"],
    [3599, "60м"],
    [3600, "1ч"],
    [5400, "2ч"],
    [21600, "6ч"],
  ])("slow mode %i s", (seconds, text) => {
    expect(slowModeShort(seconds)).toBe(text);
  });

  it("cuts names after 8 characters", () => {
    expect(headerName("general")).toBe("general");
    expect(headerName("12345678")).toBe("12345678");
    expect(headerName("123456789")).toBe("12345678…");
    // An emoji across the eighth place is kept whole, never split into halves.
    expect(headerName("новости😀!")).toBe("новости😀…");
  });
});
