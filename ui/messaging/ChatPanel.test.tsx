import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Channel, Message } from "../api/records";
import { clientStore } from "../state/store";
import { pluggedEffects } from "../state/realtime/effects";
import { startTyping } from "../state/realtime/liveChanges";
import { ChatPanel, type ChannelDialogs } from "./ChatPanel";
import { composer } from "./composer/composerInstance";
import { keepLocalViews, messageViewStore } from "./view/viewState";

const channel = (over: Partial<Channel> = {}): Channel => ({
  id: "c1",
  server_id: "s1",
  name: "general",
  channel_type: "text",
  position: 0,
  topic: null,
  slowmode_seconds: 0,
  is_nsfw: false,
  allowed_role_id: null,
  ...over,
});

const message = (id: string, content: string, over: Partial<Message> = {}): Message => ({
  id,
  channel_id: "c1",
  author_id: "u2",
  content,
  reply_to_message_id: null,
  attachments: [],
  created_at: "2026-12-16T10:00:00Z",
  updated_at: null,
  deleted_at: null,
  ...over,
});

function show(channels: Channel[], messages: Message[], ownerId = "someone") {
  clientStore.setState({
    user: {
      id: "me",
      username: "anna",
      discriminator: "0001",
      email: "a@x",
      avatar_url: null,
      banner_url: null,
      bio: null,
    },
    servers: [
      {
        id: "s1",
        name: "S",
        description: null,
        icon_url: null,
        banner_url: null,
        owner_id: ownerId,
      },
    ],
    activeServerId: "s1",
    channels,
    activeChannelId: channels[0]?.id ?? null,
    messages,
  });
  return render(<ChatPanel dialogs={dialogs} readMarks={readMarks} />);
}

/** The server feature's part, as the main view hands it in: the owner edits topics. */
const dialogs: ChannelDialogs = {
  canEditTopic: (server, userId) => server !== null && server.owner_id === userId,
  TopicDialog: () => <div role="dialog" aria-label="Тема канала" />,
  CreateDialog: () => <div role="dialog" aria-label="Новый канал" />,
};
const readMarks = { markRead: vi.fn(), markUnread: vi.fn() };

beforeEach(() => {
  clientStore.setState({
    ownMemberProfile: { nickname: "  Аня ", avatar_url: null },
    notice: null,
  });
});

afterEach(() => {
  messageViewStore.setState({
    localViews: {},
    revealed: new Set(),
    typing: {},
    highlighted: null,
    viewer: null,
  });
});

describe("message rows", () => {
  it("shows author labels, edit mark, reply lines, the silent badge and one link card", () => {
    show(
      [channel()],
      [
        message("m1", "first **bold**", { author_id: "me", updated_at: "2026-12-16T10:05:00Z" }),
        message("m2", "@SILENT see https://a.example/x and https://b.example/", {
          reply_to_message_id: "m1",
        }),
        message("m3", "hi", { reply_to_message_id: "gone" }),
        message("other", "from another channel", { channel_id: "c9" }),
      ],
    );
    const rows = [...document.querySelectorAll<HTMLElement>(".message-row")];
    expect(rows).toHaveLength(3);
    expect(within(rows[0]).getByText("Аня")).toBeTruthy();
    expect(within(rows[0]).getByText("изменено")).toBeTruthy();
    expect(within(rows[0]).getByText("bold").tagName).toBe("STRONG");
    expect(within(rows[1]).getByText("Участник")).toBeTruthy();
    expect(within(rows[1]).getByText("Ответ на first **bold**")).toBeTruthy();
    expect(within(rows[1]).getByTitle("Тихое сообщение — без уведомления").textContent).toBe(
      " тихо",
    );
    expect(rows[1].textContent).not.toContain("@SILENT");
    const cards = within(rows[1]).getAllByRole("link");
    expect(cards.map((a) => a.getAttribute("href"))).toContain("https://a.example/x");
    expect(rows[1].querySelectorAll(".link-card")).toHaveLength(1);
    expect(within(rows[2]).getByText("Ответ на сообщение")).toBeTruthy();
    // An author who is not among the loaded members keeps the fixed label and its letter.
    expect(rows[2].querySelector(".message-avatar")?.textContent).toBe("У");
  });

  it("draws each attachment kind, keeps unsafe addresses out and reveals spoilers on click", () => {
    show(
      [channel()],
      [
        message("m1", "files", {
          attachments: [
            {
              id: "a1",
              file_name: "p.png",
              content_type: "image/png",
              size_bytes: 10,
              storage_url: "https://s/p.png",
            },
            {
              id: "a2",
              file_name: "s.mp3",
              content_type: "audio/mpeg",
              size_bytes: 2048,
              storage_url: "https://s/s.mp3",
            },
            {
              id: "a3",
              file_name: "x.bin",
              content_type: "",
              size_bytes: 3 * 1048576,
              storage_url: "javascript:alert(1)",
            },
          ],
        }),
        message("m2", "Файлы: a.png, b.png", { author_id: "me" }),
      ],
    );
    const grid = screen.getAllByRole("group", { name: "Вложения сообщения" });
    expect(grid).toHaveLength(1);
    expect(within(grid[0]).getByText("2,0 КБ")).toBeTruthy();
    const file = within(grid[0]).getByText("x.bin").closest("a");
    expect(file?.getAttribute("href")).toBeNull();
    expect(within(grid[0]).getByText("3,0 МБ")).toBeTruthy();

    act(() =>
      keepLocalViews("m2", [
        { id: "l1", name: "a.png", size: 1, type: "image/png", url: "blob:x/1", spoiler: true },
        { id: "l2", name: "b.png", size: 1, type: "image/png", url: "blob:x/2", spoiler: true },
      ]),
    );
    const own = screen.getAllByRole("group", { name: "Вложения сообщения" })[1];
    expect(within(own).getAllByText("Спойлер")).toHaveLength(2);
    fireEvent.click(within(own).getByText("a.png").closest("button")!);
    expect(within(own).getAllByText("Спойлер")).toHaveLength(1);
    fireEvent.click(within(own).getByText("a.png").closest("button")!);
    expect(screen.getByRole("dialog", { name: "a.png" })).toBeTruthy();
    fireEvent.click(screen.getByTitle("Закрыть"));
    expect(screen.queryByRole("dialog", { name: "a.png" })).toBeNull();
  });
});

describe("chat header", () => {
  it.each([
    [
      { name: "announcements", slowmode_seconds: 7200, is_nsfw: true, topic: "Новости" },
      "someone",
      "announce…",
      ["2ч", "18+"],
      "Новости",
      true,
    ],
    [{ topic: null }, "me", "general", [], "Добавить тему", false],
  ])("%#", (over, owner, name, pills, topicText, topicDisabled) => {
    show([channel(over)], [], owner);
    const header = screen.getByRole("banner");
    expect(within(header).getByRole("heading").textContent).toBe(name);
    for (const pill of pills) expect(within(header).getByText(pill)).toBeTruthy();
    const topic = within(header).getByText(topicText) as HTMLButtonElement;
    expect(topic.disabled).toBe(topicDisabled);
  });

  it("has no topic place for a non-owner without a topic, and the menu in order", () => {
    show([channel()], []);
    expect(screen.queryByText("Добавить тему")).toBeNull();
    fireEvent.click(screen.getByTitle("Ещё"));
    const items = screen.getAllByRole("menuitem").map((i) => i.textContent);
    expect(items).toEqual([
      "Закладки",
      "Экспорт канала",
      "Отметить прочитанным",
      "Отметить непрочитанным",
      "Уменьшить чат",
      "Увеличить чат",
      "Горячие клавиши (Ctrl+/)",
    ]);
    fireEvent.click(screen.getByText("Увеличить чат"));
    expect(screen.getByRole("list", { name: "Сообщения" }).style.fontSize).toBe("1.05rem");
  });

  it("shows the empty-server card and the voice hint", () => {
    show([], []);
    expect(screen.getByText("На сервере пока нет каналов")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Текстовый канал" })).toBeTruthy();
  });
});

describe("typing line and composer", () => {
  it("names typing users through the realtime plug, and the placeholder follows the channel", () => {
    show([channel({ name: "very-long-name" })], []);
    const now = Date.now();
    act(() => {
      pluggedEffects.updateTyping((e) => startTyping(e, "c1", "u2", "Борис", now));
      pluggedEffects.updateTyping((e) => startTyping(e, "c1", "me", "anna", now));
    });
    expect(screen.getByText("Борис печатает…")).toBeTruthy();
    expect(screen.getByPlaceholderText("Сообщение в #very-lon…")).toBeTruthy();
  });

  it("Enter accepts a suggestion instead of sending; the strip shows the reply target", () => {
    show([channel()], [message("m1", "reply to this")]);
    const input = screen.getByPlaceholderText("Сообщение в #general");
    fireEvent.change(input, { target: { value: "hi :smil" } });
    const bar = screen.getByRole("listbox", { name: "Подсказки эмодзи" });
    const first = within(bar).getAllByRole("option")[0].textContent!.replace("Tab", "");
    fireEvent.keyDown(input, { key: "Enter" });
    expect(composer.store.getState().text).toBe("hi " + first);
    act(() => composer.setReplyTarget("m1"));
    expect(document.querySelector(".composer-target")?.textContent).toBe("Ответ: reply to this");
    fireEvent.click(screen.getByTitle("Отменить ответ"));
    expect(composer.store.getState().replyTargetId).toBeNull();
  });

  it("with no channel the input is disabled with its placeholder", () => {
    show([], []);
    const input = screen.getByPlaceholderText("Выберите канал") as HTMLInputElement;
    expect(input.disabled).toBe(true);
    expect((screen.getByTitle("Отправить") as HTMLButtonElement).disabled).toBe(true);
  });
});
