import { useEffect, useRef, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { placeContextMenu, type ContextMenuEntry } from "./contextMenu";
import "./context-menu.css";

interface ContextMenuProps {
  /** Pointer position in window coordinates. */
  x: number;
  y: number;
  entries: ContextMenuEntry[];
  onClose: () => void;
}

/**
 * A floating list of actions at a pointer position. It closes on a press outside it,
 * Escape, a window resize and any scroll, so it never hangs over content that moved.
 */
export function ContextMenu({ x, y, entries, onClose }: ContextMenuProps) {
  const menuRef = useRef<HTMLDivElement>(null);
  // The latest close action, so the window listeners are added once per menu.
  const closeRef = useRef(onClose);
  useEffect(() => {
    closeRef.current = onClose;
  });

  useEffect(() => {
    const close = () => closeRef.current();
    const onPress = (event: MouseEvent) => {
      if (!menuRef.current?.contains(event.target as Node)) close();
    };
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    document.addEventListener("mousedown", onPress, true);
    document.addEventListener("keydown", onKey, true);
    window.addEventListener("resize", close);
    // Capturing catches scrolls of every element, not only the page.
    window.addEventListener("scroll", close, true);
    menuRef.current?.focus();
    return () => {
      document.removeEventListener("mousedown", onPress, true);
      document.removeEventListener("keydown", onKey, true);
      window.removeEventListener("resize", close);
      window.removeEventListener("scroll", close, true);
    };
  }, []);

  const { left, top } = placeContextMenu(x, y, entries.length, window);

  // Arrow keys walk the enabled items, wrapping at the ends.
  const onMenuKey = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    event.preventDefault();
    const items = Array.from(
      menuRef.current?.querySelectorAll<HTMLButtonElement>('[role="menuitem"]:not([disabled])') ??
        [],
    );
    if (items.length === 0) return;
    const at = items.indexOf(document.activeElement as HTMLButtonElement);
    const step = event.key === "ArrowDown" ? 1 : -1;
    const next =
      at < 0 ? (step > 0 ? 0 : items.length - 1) : (at + step + items.length) % items.length;
    items[next].focus();
  };

  return createPortal(
    <div
      ref={menuRef}
      className="context-menu"
      role="menu"
      tabIndex={-1}
      style={{ left, top }}
      onKeyDown={onMenuKey}
      onContextMenu={(event) => event.preventDefault()}
    >
      {entries.map((entry, index) =>
        entry.kind === "separator" ? (
          <div key={index} className="context-menu__separator" role="separator" />
        ) : (
          <button
            key={index}
            type="button"
            role="menuitem"
            className={entry.danger ? "context-menu__item is-danger" : "context-menu__item"}
            disabled={entry.disabled}
            aria-disabled={entry.disabled || undefined}
            onClick={() => {
              entry.onSelect();
              onClose();
            }}
          >
            {entry.icon && (
              <span className="context-menu__icon" aria-hidden="true">
                {entry.icon}
              </span>
            )}
            <span className="context-menu__label">{entry.label}</span>
          </button>
        ),
      )}
    </div>,
    document.body,
  );
}
