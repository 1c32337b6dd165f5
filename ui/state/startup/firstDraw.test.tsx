import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Message } from "../../api/records";
import { systemTimers } from "../timers";
import { AfterFirstMessages, createFirstDraw, FIRST_DRAW_WAIT_MS } from "./firstDraw";
import { emit, frameHooks } from "./hooks";

/** A first draw whose "frame" comes when the test says so. */
function drawWithFrames() {
  const frames: (() => void)[] = [];
  const draw = createFirstDraw(systemTimers, (task) => frames.push(task));
  const paint = () => act(() => frames.splice(0).forEach((task) => task()));
  return { draw, paint };
}

const Members = () => <p>Участники: Анна</p>;

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("parts drawn after the first messages", () => {
  it("appear with their data once the first list of messages has been painted", () => {
    const { draw, paint } = drawWithFrames();
    const stop = draw.start();
    render(
      <AfterFirstMessages draw={draw}>
        <Members />
      </AfterFirstMessages>,
    );
    expect(screen.queryByText("Участники: Анна")).toBeNull();
    act(() => emit(frameHooks.messagesLoaded, "c1", [] as Message[]));
    // Loaded is not yet painted.
    expect(screen.queryByText("Участники: Анна")).toBeNull();
    paint();
    expect(screen.getByText("Участники: Анна")).toBeTruthy();
    // Drawn once for the run: a later part shows at once.
    render(
      <AfterFirstMessages draw={draw}>
        <p>потом</p>
      </AfterFirstMessages>,
    );
    expect(screen.getByText("потом")).toBeTruthy();
    stop();
  });

  type Draw = ReturnType<typeof createFirstDraw>;
  it.each([
    ["no list ever comes", (_draw: Draw) => undefined, FIRST_DRAW_WAIT_MS],
    ["the window has no list to show", (draw: Draw) => draw.nothingToDraw(), 0],
  ])("never wait for a list that does not come: %s", (_case, happen, wait) => {
    const { draw } = drawWithFrames();
    const stop = draw.start();
    render(
      <AfterFirstMessages draw={draw}>
        <Members />
      </AfterFirstMessages>,
    );
    act(() => {
      happen(draw);
      if (wait > 0) vi.advanceTimersByTime(wait - 1);
    });
    if (wait > 0) {
      expect(screen.queryByText("Участники: Анна")).toBeNull();
      act(() => vi.advanceTimersByTime(1));
    }
    expect(screen.getByText("Участники: Анна")).toBeTruthy();
    stop();
  });

  it("runs tasks that wait for the first messages once, unless given up", () => {
    const { draw, paint } = drawWithFrames();
    const stop = draw.start();
    const fetchFiles = vi.fn();
    const givenUp = vi.fn();
    draw.whenDrawn(fetchFiles);
    draw.whenDrawn(givenUp)();
    emit(frameHooks.messagesLoaded, "c1", []);
    paint();
    emit(frameHooks.messagesLoaded, "c2", []);
    paint();
    expect(fetchFiles).toHaveBeenCalledTimes(1);
    expect(givenUp).not.toHaveBeenCalled();
    stop();
  });

  it.each([
    ["the messages are drawn first", true],
    ["no messages are drawn within the wait", false],
  ])("a task with a longest wait runs once, when it ends or earlier: %s", (_case, drawnFirst) => {
    const { draw, paint } = drawWithFrames();
    const stop = draw.start();
    const loadFriends = vi.fn();
    draw.whenDrawn(loadFriends, 500);
    const givenUp = vi.fn();
    draw.whenDrawn(givenUp, 500)();
    vi.advanceTimersByTime(499);
    expect(loadFriends).not.toHaveBeenCalled();
    if (drawnFirst) {
      emit(frameHooks.messagesLoaded, "c1", []);
      paint();
      expect(loadFriends).toHaveBeenCalledTimes(1);
    }
    vi.advanceTimersByTime(1);
    expect(loadFriends).toHaveBeenCalledTimes(1);
    // Drawn after the wait ran it: not a second time.
    emit(frameHooks.messagesLoaded, "c2", []);
    paint();
    vi.advanceTimersByTime(1_000);
    expect(loadFriends).toHaveBeenCalledTimes(1);
    expect(givenUp).not.toHaveBeenCalled();
    stop();
  });
});
