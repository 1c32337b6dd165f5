import { describe, expect, it, vi } from "vitest";
import { captureKey, followPushToTalk, pttKeyLabel } from "./pushToTalk";

describe("key names", () => {
  it.each([
    ["", "Назначить"],
    ["ShiftRight", "Shift"],
    ["ShiftLeft", "Shift"],
    ["ControlLeft", "Ctrl"],
    ["AltRight", "Alt"],
    ["Digit7", "7"],
    ["KeyV", "V"],
    ["Space", "Пробел"],
    ["F8", "F8"],
    ["Numpad5", "Numpad5"],
    ["Backquote", "Backquote"],
  ])("%j is shown as %j", (code, label) => {
    expect(pttKeyLabel(code)).toBe(label);
  });
});

const press = (type: string, code: string) => {
  const event = new KeyboardEvent(type, { code, bubbles: true, cancelable: true });
  document.body.dispatchEvent(event);
  return event;
};

describe("choosing the key", () => {
  it.each([
    ["KeyB", "KeyB"],
    ["Escape", null],
  ])("pressing %s hands over %s, swallowed, once", (code, chosen) => {
    const done = vi.fn();
    const later = vi.fn();
    window.addEventListener("keydown", later);
    captureKey(window, done);
    const event = press("keydown", code);
    press("keydown", "KeyC");
    window.removeEventListener("keydown", later);
    expect(done.mock.calls).toEqual([[chosen]]);
    expect(event.defaultPrevented).toBe(true);
    // Only the second press reached the rest of the page.
    expect(later).toHaveBeenCalledTimes(1);
  });
});

describe("talking", () => {
  it("losing the window's focus while holding the key stops talking", () => {
    const talk = vi.fn();
    const stop = followPushToTalk(window, "KeyV", talk);
    press("keydown", "KeyV");
    window.dispatchEvent(new Event("blur"));
    press("keyup", "KeyV");
    stop();
    expect(talk.mock.calls).toEqual([[true], [false]]);
  });
});
