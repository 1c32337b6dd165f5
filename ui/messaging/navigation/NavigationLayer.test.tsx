import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Channel, Message, Server } from "../../api/records";
import { clientStore } from "../../state/store";
import { ActionsLayer } from "../actions/ActionsLayer";
import { actionsStore } from "../actions/instance";
import { navigationStore } from "./instance";
import { NavigationLayer } from "./NavigationLayer";
import { onWindowKey } from "./start";

const key = (init: KeyboardEventInit) => act(() => onWindowKey(new KeyboardEvent("keydown", init)));

afterEach(() => {
  navigationStore.setState({
    switcherOpen: false,
    switcherQuery: "",
    shortcutsOpen: false,
    searchOpen: false,
    searchQuery: "",
  });
  actionsStore.setState({ menu: null });
});

describe("quick switcher", () => {
  it("keeps its query on Escape, clears it on a layer click, and acts on a choice", () => {
    clientStore.setState({
      servers: [{ id: "s1", name: "Клуб" } as Server],
      channels: [{ id: "c1", name: "общий", channel_type: "text" } as Channel],
    });
    const onServer = vi.fn();
    const onChannel = vi.fn();
    render(<NavigationLayer onServer={onServer} onChannel={onChannel} />);

    const ctrlK = new KeyboardEvent("keydown", { key: "k", ctrlKey: true, cancelable: true });
    act(() => onWindowKey(ctrlK));
    expect(ctrlK.defaultPrevented).toBe(true);
    const input = screen.getByPlaceholderText("Сервер или канал");
    expect(document.activeElement).toBe(input);
    fireEvent.change(input, { target: { value: "нет такого" } });
    expect(screen.getByText("Ничего не найдено")).toBeTruthy();

    key({ key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    key({ key: "k", ctrlKey: true });
    expect(screen.getByPlaceholderText<HTMLInputElement>("Сервер или канал").value).toBe(
      "нет такого",
    );

    fireEvent.mouseDown(document.querySelector(".nav-layer")!);
    key({ key: "k", ctrlKey: true });
    expect(screen.getByPlaceholderText<HTMLInputElement>("Сервер или канал").value).toBe("");
    fireEvent.click(screen.getByRole("button", { name: /Клуб/ }));
    expect(onServer).toHaveBeenCalledWith("s1");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("Ctrl+/ toggles the shortcuts dialog with its ten entries", () => {
    render(<NavigationLayer onServer={vi.fn()} onChannel={vi.fn()} />);
    key({ key: "/", ctrlKey: true });
    const dialog = screen.getByRole("dialog", { name: "Горячие клавиши" });
    expect(dialog.querySelectorAll("kbd")).toHaveLength(10);
    key({ key: "/", ctrlKey: true });
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("message search", () => {
  const searchDialog = () => screen.queryByRole("dialog", { name: "Поиск по сообщениям" });
  /** Escape as the window sees it, pressed in `target`. */
  const escapeIn = (target: Element) =>
    act(() => {
      const event = new KeyboardEvent("keydown", { key: "Escape", bubbles: true });
      onWindowKey(event);
      target.dispatchEvent(event);
    });

  it("stays open for an Escape meant for what lies over it; closes on its own Escape or a click on its layer", () => {
    clientStore.setState({ activeChannelId: null, messages: [] });
    render(<NavigationLayer onServer={vi.fn()} onChannel={vi.fn()} />);
    act(() => navigationStore.setState({ searchOpen: true }));
    const input = screen.getByPlaceholderText("Поиск в текущем канале");
    fireEvent.change(input, { target: { value: "отчёт" } });

    // The shortcuts dialog opened over the search takes the Escape; the search stays, and
    // an Escape pressed outside every panel leaves it open too.
    key({ key: "/", ctrlKey: true });
    const shortcuts = screen.getByRole("dialog", { name: "Горячие клавиши" });
    escapeIn(shortcuts);
    expect(screen.queryByRole("dialog", { name: "Горячие клавиши" })).toBeNull();
    expect(searchDialog()).not.toBeNull();
    escapeIn(document.body);
    expect(searchDialog()).not.toBeNull();

    // Its own Escape closes it; the query stays for the next opening.
    escapeIn(screen.getByPlaceholderText("Поиск в текущем канале"));
    expect(searchDialog()).toBeNull();
    act(() => navigationStore.setState({ searchOpen: true }));
    expect(screen.getByPlaceholderText<HTMLInputElement>("Поиск в текущем канале").value).toBe(
      "отчёт",
    );
    fireEvent.mouseDown(searchDialog()!.parentElement!);
    expect(searchDialog()).toBeNull();
  });
});

describe("message menu", () => {
  const message = (id: string, author_id: string) =>
    ({ id, author_id, channel_id: "c1", content: "hi", attachments: [] }) as unknown as Message;

  it.each([
    [
      "own",
      "u-me",
      [
        "Ответить",
        "Переслать",
        "Добавить реакцию",
        "Копировать текст",
        "В закладки",
        "Закрепить",
        "Редактировать",
        "Удалить",
      ],
    ],
    [
      "another's",
      "u-b",
      ["Ответить", "Переслать", "Добавить реакцию", "Копировать текст", "В закладки", "Закрепить"],
    ],
  ])("offers the items for an %s message, delete in the danger colour", (_c, author, labels) => {
    clientStore.setState({
      user: { id: "u-me" } as never,
      messages: [message("m1", author)],
      pins: [],
    });
    render(<ActionsLayer />);
    act(() => actionsStore.setState({ menu: { x: 10, y: 10, messageId: "m1" } }));
    const items = screen.getAllByRole("menuitem");
    expect(items.map((i) => i.textContent)).toEqual(labels);
    expect(
      items.filter((i) => i.className.includes("is-danger")).map((i) => i.textContent),
    ).toEqual(author === "u-me" ? ["Удалить"] : []);
  });
});
