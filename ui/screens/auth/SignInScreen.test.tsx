import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { App } from "../../App";

describe("sign-in frame", () => {
  it("greets the user and switches the theme, remembering the choice", async () => {
    render(<App />);
    expect(screen.getByRole("heading", { name: "Добро пожаловать в Зельво" })).toBeTruthy();
    expect(screen.getByText("Общайтесь с друзьями и командой на своей орбите")).toBeTruthy();

    const group = screen.getByRole("group", { name: "Тема оформления" });
    const dark = screen.getByRole("button", { name: "Темная тема" });
    expect(group.contains(dark)).toBe(true);
    expect(screen.getByRole("button", { name: "Светлая тема" }).getAttribute("aria-pressed")).toBe(
      "true",
    );

    await userEvent.click(dark);
    expect(dark.getAttribute("aria-pressed")).toBe("true");
    expect(document.documentElement.dataset.theme).toBe("dark");
    expect(localStorage.getItem("zelvo_theme")).toBe("dark");
  });
});
