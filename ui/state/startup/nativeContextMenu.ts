/**
 * Inside the desktop host the web view's own context menu (reload, inspect, …) makes no
 * sense; it stays only where the user edits text, for cut, copy and paste.
 */

/** Whether a press at this element should keep the web view's own menu. */
export function keepsNativeMenu(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  const field = target.closest("input, textarea, [contenteditable]");
  if (!field) return false;
  if (field instanceof HTMLElement && field.isContentEditable) return true;
  return field.tagName === "INPUT" || field.tagName === "TEXTAREA";
}

/** Suppresses the web view's own context menu outside text fields; returns the way to stop. */
export function suppressNativeContextMenu(doc: Document = document): () => void {
  const onMenu = (event: MouseEvent) => {
    if (!keepsNativeMenu(event.target)) event.preventDefault();
  };
  doc.addEventListener("contextmenu", onMenu);
  return () => doc.removeEventListener("contextmenu", onMenu);
}
