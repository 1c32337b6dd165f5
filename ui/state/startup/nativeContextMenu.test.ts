import { describe, expect, it } from "vitest";
import { suppressNativeContextMenu } from "./nativeContextMenu";

describe("web view's own context menu inside the host", () => {
  it.each([
    ['<p id="t">текст</p>', true],
    ['<button id="t">кнопка</button>', true],
    ['<input id="t">', false],
    ['<textarea id="t"></textarea>', false],
    ['<div contenteditable="true"><b id="t">правка</b></div>', false],
  ])("%s: suppressed %s", (html, suppressed) => {
    document.body.innerHTML = html;
    // jsdom does not compute isContentEditable; the attribute stands for it here
    const editable = document.querySelector("[contenteditable]") as HTMLElement | null;
    if (editable) Object.defineProperty(editable, "isContentEditable", { value: true });
    const stop = suppressNativeContextMenu(document);
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    document.getElementById("t")!.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(suppressed);
    stop();
    const after = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    document.getElementById("t")!.dispatchEvent(after);
    expect(after.defaultPrevented).toBe(false);
  });
});
