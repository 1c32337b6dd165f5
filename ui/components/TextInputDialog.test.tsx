import { describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { TextInputDialog, type TextInputDialogProps } from "./TextInputDialog";
import { isAcceptable } from "./textInputDialog";

function open(props: Partial<TextInputDialogProps> = {}) {
  const onClose = vi.fn();
  const onSubmit = vi.fn();
  render(
    <TextInputDialog
      title="Переименовать канал"
      label="Название"
      onSubmit={onSubmit}
      onClose={onClose}
      {...props}
    />,
  );
  return {
    onClose,
    onSubmit,
    field: screen.getByLabelText("Название") as HTMLInputElement,
    button: () => screen.getByRole("button", { name: props.submitLabel ?? "Сохранить" }),
  };
}

describe("text value rules", () => {
  const differs = (v: string) => v !== "general";
  it.each([
    ["", {}, false],
    ["", { allowEmpty: true }, true],
    ["x", {}, true],
    ["general", { isValid: differs }, false],
    ["general2", { isValid: differs }, true],
    ["", { allowEmpty: true, isValid: (v: string) => v.length > 2 }, false],
  ])("%j with %o → %s", (value, rules, expected) => {
    expect(isAcceptable(value, rules)).toBe(expected);
  });
});

describe("text input dialog", () => {
  it("focuses the field, titles its close button and shows the hint", () => {
    const { field } = open({ hint: "Не больше 64 символов", initialValue: "общий" });
    expect(document.activeElement).toBe(field);
    expect(field.value).toBe("общий");
    expect(screen.getByRole("dialog", { name: "Переименовать канал" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Закрыть" }).title).toBe("Закрыть");
    expect(screen.getByText("Не больше 64 символов")).toBeTruthy();
  });

  it("keeps the button disabled until the trimmed text differs from the initial value", async () => {
    const { field, button, onSubmit } = open({
      initialValue: "general",
      isValid: (v) => v !== "general",
    });
    expect(button()).toHaveProperty("disabled", true);
    await userEvent.clear(field);
    await userEvent.type(field, "  general  ");
    expect(button()).toHaveProperty("disabled", true);
    await userEvent.type(field, "{Enter}");
    expect(onSubmit).not.toHaveBeenCalled();
    await userEvent.clear(field);
    await userEvent.type(field, " random ");
    expect(button()).toHaveProperty("disabled", false);
  });

  it("submits the trimmed value with Enter, reads busy while waiting, then closes", async () => {
    let finish!: () => void;
    const onSubmit = vi.fn(() => new Promise<void>((r) => (finish = r)));
    const { field, onClose } = open({ onSubmit });
    await userEvent.type(field, "  новости {Enter}");
    expect(onSubmit).toHaveBeenCalledWith("новости");
    const busy = screen.getByRole("button", { name: "Сохранение..." });
    expect(busy).toHaveProperty("disabled", true);
    finish();
    await vi.waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
  });

  it.each([
    ["with its own text", new Error("Название занято"), "Название занято"],
    ["without text", new Error(""), "Не удалось сохранить"],
    ["with a bare rejection", undefined, "Не удалось сохранить"],
  ])("stays open with the typed text after a failure %s", async (_, failure, shown) => {
    const { field, onClose, button } = open({ onSubmit: () => Promise.reject(failure) });
    await userEvent.type(field, "новости");
    await userEvent.click(button());
    expect((await screen.findByRole("alert")).textContent).toBe(shown);
    expect(field.value).toBe("новости");
    expect(button()).toHaveProperty("disabled", false);
    expect(onClose).not.toHaveBeenCalled();
  });

  it("clears the old error when submitted again", async () => {
    const onSubmit = vi
      .fn()
      .mockRejectedValueOnce(new Error("Нет связи"))
      .mockReturnValueOnce(new Promise(() => {}));
    const { field, button } = open({ onSubmit });
    await userEvent.type(field, "a");
    await userEvent.click(button());
    await screen.findByRole("alert");
    await userEvent.click(button());
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("closes by the dimming layer and the close button, not by presses inside the form", async () => {
    const { onClose, field } = open();
    await userEvent.click(field);
    await userEvent.click(screen.getByText("Название"));
    expect(onClose).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole("dialog").parentElement!);
    expect(onClose).toHaveBeenCalledTimes(1);
    await userEvent.click(screen.getByRole("button", { name: "Закрыть" }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("offers a multi-line field where Enter adds a line, and honours type and length", async () => {
    const onSubmit = vi.fn();
    open({ multiline: true, onSubmit, maxLength: 10 });
    const area = screen.getByLabelText("Название") as HTMLTextAreaElement;
    expect(area.tagName).toBe("TEXTAREA");
    await userEvent.type(area, "a{Enter}b");
    expect(area.value).toBe("a\nb");
    expect(onSubmit).not.toHaveBeenCalled();
    expect(area.maxLength).toBe(10);
  });

  it("uses the given input type and submit label", () => {
    open({ type: "email", submitLabel: "Отправить" });
    expect((screen.getByLabelText("Название") as HTMLInputElement).type).toBe("email");
    expect(screen.getByRole("button", { name: "Отправить" })).toBeTruthy();
  });
});
