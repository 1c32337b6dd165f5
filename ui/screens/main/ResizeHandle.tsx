import type { PointerEvent } from "react";

interface ResizeHandleProps {
  label: string;
  width: number;
  /** The new width for a pointer at `x` when the drag began at `startX` with `startWidth`. */
  widthAt: (startWidth: number, startX: number, x: number) => number;
  onChange: (width: number) => void;
}

/** A 6 px column between two panels; dragging it changes the neighbouring panel's width. */
export function ResizeHandle({ label, width, widthAt, onChange }: ResizeHandleProps) {
  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const startX = event.clientX;
    const startWidth = width;
    const move = (e: globalThis.PointerEvent) => onChange(widthAt(startWidth, startX, e.clientX));
    const stop = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", stop);
      window.removeEventListener("pointercancel", stop);
      document.body.classList.remove("is-resizing");
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", stop);
    window.addEventListener("pointercancel", stop);
    document.body.classList.add("is-resizing");
  };

  return (
    <div
      className="resize-handle"
      role="separator"
      aria-orientation="vertical"
      aria-label={label}
      title={label}
      onPointerDown={onPointerDown}
    />
  );
}
