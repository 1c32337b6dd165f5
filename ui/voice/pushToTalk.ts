/**
 * Push-to-talk: the microphone follows one physical key while the main window has the
 * keyboard; the key is chosen by pressing it.
 */

/** Where key events come from: the main window. */
export type KeySource = Pick<Window, "addEventListener" | "removeEventListener">;

/** Whether a key press is aimed at something the user types into. */
function isTyping(target: EventTarget | null): boolean {
  const element = target as HTMLElement | null;
  if (!element || typeof element.tagName !== "string") return false;
  const tag = element.tagName.toLowerCase();
  return tag === "input" || tag === "textarea" || element.isContentEditable === true;
}

/**
 * Listens for `code`: pressing it (not held-down repeats, not while typing in a field)
 * starts talking, releasing it anywhere stops. Losing the window's focus while talking
 * stops too, since the release would never reach the window. Returns the way to stop
 * listening, which also stops talking.
 */
export function followPushToTalk(
  source: KeySource,
  code: string,
  talk: (on: boolean) => void,
): () => void {
  let talking = false;
  const release = () => {
    if (!talking) return;
    talking = false;
    talk(false);
  };
  const down = (event: Event) => {
    const key = event as KeyboardEvent;
    if (key.code !== code || key.repeat || talking || isTyping(key.target)) return;
    talking = true;
    talk(true);
  };
  const up = (event: Event) => {
    if ((event as KeyboardEvent).code === code) release();
  };
  source.addEventListener("keydown", down);
  source.addEventListener("keyup", up);
  source.addEventListener("blur", release);
  return () => {
    source.removeEventListener("keydown", down);
    source.removeEventListener("keyup", up);
    source.removeEventListener("blur", release);
    release();
  };
}

/**
 * Swallows the next key press anywhere and hands over its code, or null for Escape
 * (which cancels). Returns the way to give up waiting.
 */
export function captureKey(source: KeySource, done: (code: string | null) => void): () => void {
  const press = (event: Event) => {
    const key = event as KeyboardEvent;
    key.preventDefault();
    key.stopPropagation();
    stop();
    done(key.code === "Escape" ? null : key.code);
  };
  const stop = () => source.removeEventListener("keydown", press, true);
  source.addEventListener("keydown", press, true);
  return stop;
}

const RENAMED: Record<string, string> = {
  ControlLeft: "Ctrl",
  ControlRight: "Ctrl",
  ShiftLeft: "Shift",
  ShiftRight: "Shift",
  AltLeft: "Alt",
  AltRight: "Alt",
  Space: "Пробел",
};

/** How a key code is shown: "KeyV" → "V", "Digit5" → "5", "ShiftRight" → "Shift", … */
export function pttKeyLabel(code: string): string {
  if (!code) return "Назначить";
  if (RENAMED[code]) return RENAMED[code];
  return code.replace(/^Key/, "").replace(/^Digit/, "");
}
