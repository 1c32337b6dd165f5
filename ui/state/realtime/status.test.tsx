import { describe, expect, it } from "vitest";
import { act, render, screen } from "@testing-library/react";
import { ConnectionDot } from "./ConnectionDot";
import { followNetworkState, useConnectionState } from "./status";

describe("connection dot", () => {
  it.each([
    [true, "online", "Realtime", "is-online"],
    [true, "connecting", "Подключение", "is-connecting"],
    [true, "offline", "Нет realtime", "is-offline"],
    [false, "online", "Нет сети", "is-offline"],
    [false, "connecting", "Нет сети", "is-offline"],
    [false, "offline", "Нет сети", "is-offline"],
  ] as const)("network %s, status %s → %s", (network, status, tooltip, look) => {
    act(() => {
      useConnectionState.getState().setNetworkOnline(network);
      useConnectionState.getState().setStatus(status);
    });
    render(<ConnectionDot />);
    const dot = screen.getByRole("img", { name: tooltip });
    expect(dot.getAttribute("title")).toBe(tooltip);
    expect(dot.classList.contains(look)).toBe(true);
  });

  it("follows the web view's online and offline events until stopped", () => {
    const reports: boolean[] = [];
    const target = new EventTarget() as unknown as Window;
    const stop = followNetworkState(
      target,
      () => false,
      (online) => reports.push(online),
    );
    target.dispatchEvent(new Event("online"));
    target.dispatchEvent(new Event("offline"));
    stop();
    target.dispatchEvent(new Event("online"));
    expect(reports).toEqual([false, true, false]);
  });
});
