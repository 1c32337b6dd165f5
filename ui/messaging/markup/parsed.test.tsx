import { act, render } from "@testing-library/react";
import { Profiler } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CLOCK_STEP_MS } from "./clock";
import { MessageMarkup } from "./MessageMarkup";
import { parsedMarkup } from "./parsed";

afterEach(() => {
  vi.useRealTimers();
});

describe("parsing once per text", () => {
  it("gives the same elements for a text at any time and zone kept apart, and fresh ones for a relative timestamp", () => {
    const text = "**жирный** и <t:0:d>";
    expect(parsedMarkup(text, 1_000, "UTC")).toBe(parsedMarkup(text, 9_000_000, "UTC"));
    expect(parsedMarkup(text, 0, "UTC")).not.toBe(parsedMarkup(text, 0, "Asia/Tokyo"));
    const relative = "через <t:100:R>";
    const [early, late] = [parsedMarkup(relative, 0), parsedMarkup(relative, 200_000_000)];
    expect(early).not.toBe(late);
    expect(JSON.stringify(early)).not.toBe(JSON.stringify(late));
  });
});

describe("the relative-time clock", () => {
  it("draws again only the texts that show a relative time, as the clock moves", () => {
    vi.useFakeTimers({ now: Date.UTC(2026, 11, 16, 12, 0, 0) });
    const draws: Record<string, number> = { plain: 0, relative: 0 };
    const counted = (id: string, content: string) => (
      <Profiler id={id} onRender={() => (draws[id] += 1)}>
        <MessageMarkup content={content} timeZone="UTC" />
      </Profiler>
    );
    const view = render(
      <>
        {counted("plain", "обычный **текст**")}
        {counted("relative", `было <t:${Date.UTC(2026, 11, 16, 11, 0, 0) / 1000}:R>`)}
      </>,
    );
    const before = { ...draws };
    expect(view.container.textContent).toContain("1 час назад");
    act(() => vi.advanceTimersByTime(CLOCK_STEP_MS * 120));
    expect(draws.plain).toBe(before.plain);
    expect(draws.relative).toBeGreaterThan(before.relative);
    expect(view.container.textContent).toContain("2 часа назад");
  });
});
