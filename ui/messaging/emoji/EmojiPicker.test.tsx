import { describe, expect, it, vi } from "vitest";
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { EmojiPicker } from "./EmojiPicker";
import { recordEmoji, RECENT_EMOJI_KEY } from "./recent";

const headings = () =>
  screen.queryAllByRole("heading", { level: 3 }).map((heading) => heading.textContent);

const buttonsOf = (heading: string) => {
  const section = screen.getByRole("heading", { name: heading }).closest("section")!;
  return within(section)
    .getAllByRole("button")
    .map((button) => button.textContent);
};

describe("emoji picker", () => {
  it("opens on the categories with the search field focused", () => {
    render(<EmojiPicker onPick={() => {}} />);
    const search = screen.getByPlaceholderText("Поиск эмодзи по :имени:");
    expect(document.activeElement).toBe(search);
    expect(headings()).toEqual(["Смайлы", "Жесты", "Сердца", "Символы", "Объекты"]);
    expect(buttonsOf("Сердца")).toHaveLength(20);
    const victory = screen.getByRole("button", { name: "✌️" });
    expect(victory.getAttribute("title")).toBe("✌️");
  });

  it("shows recent emoji first, read once per opening", async () => {
    recordEmoji("🔥");
    recordEmoji("👍");
    const onPick = vi.fn();
    const { unmount } = render(<EmojiPicker onPick={onPick} />);
    expect(headings()).toEqual([" Недавние", "Смайлы", "Жесты", "Сердца", "Символы", "Объекты"]);
    expect(buttonsOf("Недавние")).toEqual(["👍", "🔥"]);

    recordEmoji("😀");
    await userEvent.click(screen.getAllByRole("button", { name: "🔥" })[0]);
    expect(onPick).toHaveBeenCalledWith("🔥");
    expect(buttonsOf("Недавние")).toEqual(["👍", "🔥"]);
    unmount();

    render(<EmojiPicker onPick={onPick} />);
    expect(buttonsOf("Недавние")).toEqual(["😀", "👍", "🔥"]);
  });

  it("leaves recents to the caller", async () => {
    render(<EmojiPicker onPick={() => {}} />);
    await userEvent.click(screen.getByRole("button", { name: "🎉" }));
    expect(localStorage.getItem(RECENT_EMOJI_KEY)).toBeNull();
  });

  it("opens without recents when the stored value is not a list", () => {
    localStorage.setItem(RECENT_EMOJI_KEY, "not json");
    render(<EmojiPicker onPick={() => {}} />);
    expect(headings()[0]).toBe("Смайлы");
  });

  it("replaces the sections by the results while searching", async () => {
    const onPick = vi.fn();
    render(<EmojiPicker onPick={onPick} />);
    const search = screen.getByPlaceholderText("Поиск эмодзи по :имени:");

    await userEvent.type(search, " сердце ");
    expect(headings()).toEqual(["Результаты"]);
    expect(buttonsOf("Результаты")).toHaveLength(10);

    await userEvent.clear(search);
    await userEvent.type(search, ":smile:");
    expect(headings()).toEqual([]);
    expect(screen.getByText("Ничего не найдено")).toBeTruthy();

    await userEvent.clear(search);
    await userEvent.type(search, "   ");
    expect(headings()).toContain("Смайлы");

    await userEvent.clear(search);
    await userEvent.type(search, "pizza{Enter}");
    expect(onPick).toHaveBeenCalledWith("🍕");
  });
});
