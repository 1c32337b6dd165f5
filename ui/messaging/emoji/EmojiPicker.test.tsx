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

// The panel's file is compiled for the test the first time it is asked for: slow on a
// busy machine.
const panelLoaded = () =>
  screen.findByPlaceholderText("Поиск эмодзи по :имени:", {}, { timeout: 15_000 });

/** Opens the picker and waits for its file, which comes the first time it opens. */
async function open(onPick: (emoji: string) => void = () => {}) {
  const view = render(<EmojiPicker onPick={onPick} />);
  await panelLoaded();
  return view;
}

describe("emoji picker", () => {
  it("shows its empty box until its file has come, then the categories, search focused", async () => {
    const { container } = render(<EmojiPicker onPick={() => {}} />);
    expect(container.querySelector('.emoji-picker[aria-busy="true"]')).not.toBeNull();
    const search = await panelLoaded();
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
    const { unmount } = await open(onPick);
    expect(headings()).toEqual([" Недавние", "Смайлы", "Жесты", "Сердца", "Символы", "Объекты"]);
    expect(buttonsOf("Недавние")).toEqual(["👍", "🔥"]);

    recordEmoji("😀");
    await userEvent.click(screen.getAllByRole("button", { name: "🔥" })[0]);
    expect(onPick).toHaveBeenCalledWith("🔥");
    expect(buttonsOf("Недавние")).toEqual(["👍", "🔥"]);
    unmount();

    await open(onPick);
    expect(buttonsOf("Недавние")).toEqual(["😀", "👍", "🔥"]);
  });

  it("leaves recents to the caller", async () => {
    await open();
    await userEvent.click(screen.getByRole("button", { name: "🎉" }));
    expect(localStorage.getItem(RECENT_EMOJI_KEY)).toBeNull();
  });

  it("opens without recents when the stored value is not a list", async () => {
    localStorage.setItem(RECENT_EMOJI_KEY, "not json");
    await open();
    expect(headings()[0]).toBe("Смайлы");
  });

  it("replaces the sections by the results while searching", async () => {
    const onPick = vi.fn();
    await open(onPick);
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
