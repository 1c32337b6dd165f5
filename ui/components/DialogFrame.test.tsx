import { describe, expect, it, vi } from "vitest";
import { fireEvent, render } from "@testing-library/react";
import { DialogFrame } from "./DialogFrame";

function frame(title: string, onClose: () => void) {
  return (
    <DialogFrame title={title} onClose={onClose} onSubmit={() => {}}>
      <input aria-label={`${title}: поле`} />
    </DialogFrame>
  );
}

describe("dialog frame", () => {
  it("closes on Escape, only the frame on top, and no longer once gone", () => {
    const under = vi.fn();
    const over = vi.fn();
    const { rerender, unmount, getByLabelText } = render(
      <>
        {frame("Первый", under)}
        {frame("Второй", over)}
      </>,
    );
    fireEvent.keyDown(getByLabelText("Второй: поле"), { key: "Enter" });
    expect(over).not.toHaveBeenCalled();

    fireEvent.keyDown(getByLabelText("Второй: поле"), { key: "Escape" });
    expect(over).toHaveBeenCalledTimes(1);
    expect(under).not.toHaveBeenCalled();

    // A field that answers Escape itself keeps the frame open.
    const field = getByLabelText("Второй: поле");
    field.addEventListener("keydown", (event) => event.preventDefault(), { once: true });
    fireEvent.keyDown(field, { key: "Escape" });
    expect(over).toHaveBeenCalledTimes(1);

    rerender(<>{frame("Первый", under)}</>);
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(under).toHaveBeenCalledTimes(1);
    expect(over).toHaveBeenCalledTimes(1);

    unmount();
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(under).toHaveBeenCalledTimes(1);
  });
});
