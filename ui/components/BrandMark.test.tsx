import { describe, expect, it } from "vitest";
import { render } from "@testing-library/react";
import { BrandMark } from "./BrandMark";

describe("brand mark", () => {
  it.each([
    [{}, "brand-mark--default", true],
    [{ size: "rail" as const, badgeOnly: true }, "brand-mark--rail", false],
    [{ size: "auth" as const }, "brand-mark--auth", true],
    [{ compact: true }, "brand-mark--compact", true],
  ])("%o draws the badge (%s) and the name: %s", (props, cls, named) => {
    const { container } = render(<BrandMark {...props} />);
    const mark = container.firstElementChild!;
    expect(mark.classList.contains(cls)).toBe(true);
    expect(mark.textContent).toBe(named ? "Зельво" : "");
    // the picture is decoration: hidden from assistive technology
    expect(mark.querySelector(".brand-mark__badge")!.getAttribute("aria-hidden")).toBe("true");
    const svg = mark.querySelector("svg")!;
    expect(svg.getAttribute("viewBox")).toBe("0 0 64 64");
    expect(svg.querySelector("ellipse")!.getAttribute("transform")).toBe("rotate(-36 32 32)");
    expect(svg.querySelector("polygon")!.getAttribute("points")!.startsWith("45,14 ")).toBe(true);
  });
});
