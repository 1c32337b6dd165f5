import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { clientStore } from "../state/store";
import type { ServerActions } from "./actions";
import { ChannelList } from "./ChannelList";
import { channel, member, server } from "./records.fixture";
import { MemberList } from "./MemberList";
import { DeleteServerDialog } from "./ServerDialogs";
import { ServerRail } from "./ServerRail";
import { ChannelPanel } from "./ChannelPanel";

function fakeActions(overrides: Partial<ServerActions> = {}): ServerActions {
  return {
    deleteServer: vi.fn(async () => undefined),
    reorder: vi.fn(async () => undefined),
    createFromTemplate: vi.fn(async () => null),
    ...overrides,
  } as unknown as ServerActions;
}

describe("delete server dialog", () => {
  it.each([
    ["Клуб Друзей", true],
    ["клуб друзей", false],
    ["Клуб Друзей ", false],
    [" Клуб Друзей", false],
    ["Клуб", false],
  ])("typed %j enables the button: %s", async (typed, enabled) => {
    const actions = fakeActions();
    render(
      <DeleteServerDialog
        server={server("s1", "Клуб Друзей")}
        onClose={() => undefined}
        actions={actions}
      />,
    );
    const field = screen.getByLabelText("Название сервера");
    expect(document.activeElement).toBe(field);
    expect(field.getAttribute("placeholder")).toBe("Клуб Друзей");
    await userEvent.type(field, typed);
    const button = screen.getByRole("button", { name: "Удалить сервер" });
    expect(button).toHaveProperty("disabled", !enabled);
  });

  it("shows the fallback text and stays open when the delete fails without one", async () => {
    const onClose = vi.fn();
    const actions = fakeActions({ deleteServer: vi.fn(async () => Promise.reject(new Error(""))) });
    render(
      <DeleteServerDialog server={server("s1", "Клуб")} onClose={onClose} actions={actions} />,
    );
    await userEvent.type(screen.getByLabelText("Название сервера"), "Клуб{Enter}");
    expect((await screen.findByRole("alert")).textContent).toBe("Не удалось удалить сервер");
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe("server rail", () => {
  it("highlights the active server only in the server zone and shows letters for servers without icons", () => {
    act(() =>
      clientStore.setState({
        servers: [
          server("s1", "клуб"),
          { ...server("s2", "Работа"), icon_url: "javascript:alert(1)" },
        ],
        activeServerId: "s1",
        activeZone: "server",
      }),
    );
    render(<ServerRail actions={fakeActions()} />);
    const club = screen.getByRole("button", { name: "клуб" });
    expect(club.className).toContain("is-active");
    expect(club.textContent).toBe("К");
    // An address that is not http(s) is never used as a picture.
    expect(screen.getByRole("button", { name: "Работа" }).querySelector("img")).toBeNull();
    act(() => clientStore.getState().setActiveZone("home"));
    expect(club.className).not.toContain("is-active");
    expect(screen.getByRole("button", { name: "Домой" }).className).toContain("is-active");
    fireEvent.click(screen.getByRole("button", { name: "Работа" }));
    expect([clientStore.getState().activeServerId, clientStore.getState().activeZone]).toEqual([
      "s2",
      "server",
    ]);
  });
});

describe("owner-only tools", () => {
  const OWNER_TOOLS = [
    "Удалить сервер",
    "Профиль сервера",
    "Создать текстовый канал",
    "Создать голосовой канал",
    "Создать категорию",
    "Переименовать",
    "Slow mode",
    "Удалить",
  ];
  const shown = () =>
    OWNER_TOOLS.filter((name) => screen.queryAllByRole("button", { name }).length > 0);

  it.each([
    ["the owner", "u1", "server", OWNER_TOOLS],
    ["a member", "u2", "server", []],
    // From home, the rail's delete would act on a server out of sight.
    ["the owner at home", "u1", "home", OWNER_TOOLS.slice(1)],
  ])("%s sees %j", (_who, userId, zone, tools) => {
    act(() =>
      clientStore.setState({
        user: { id: userId } as never,
        servers: [server("s1", "Клуб")],
        activeServerId: "s1",
        activeZone: zone as "server" | "home",
        channels: [channel("c1")],
        activeChannelId: "c1",
        mentionCounts: [],
      }),
    );
    render(
      <>
        <ServerRail actions={fakeActions()} />
        <ChannelPanel actions={fakeActions()} />
      </>,
    );
    expect(shown()).toEqual(tools);
    // Everyone may invite and join.
    expect(screen.getByRole("button", { name: "Создать приглашение" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Вступить по приглашению" })).toBeTruthy();
    expect(screen.getAllByRole("listitem")[0].getAttribute("draggable")).toBe(
      String(userId === "u1"),
    );
  });
});

describe("channel list", () => {
  it("shortens names, titles the row actions by the channel's state and disables categories", () => {
    act(() =>
      clientStore.setState({
        channels: [
          channel("cat", "category"),
          { ...channel("c1"), name: "объявления" },
          { ...channel("c2", "voice"), allowed_role_id: "r1", is_nsfw: true },
        ],
        activeChannelId: "c1",
        mentionCounts: [],
      }),
    );
    render(<ChannelList roles={[]} actions={fakeActions()} isMuted={(id) => id === "c2"} />);
    const rows = screen.getAllByRole("listitem");
    expect(
      within(rows[0])
        .getAllByRole("button")
        .map((b) => b.getAttribute("aria-label") ?? b.textContent),
    ).toEqual(["cat", "Переименовать", "Удалить"]);
    expect(within(rows[0]).getAllByRole("button")[0]).toHaveProperty("disabled", true);
    expect(screen.getByTitle("объявления").textContent).toBe("объявлен…");
    expect(rows[1].className).toContain("is-active");
    const titles = (row: HTMLElement) =>
      within(row)
        .getAllByRole("button")
        .slice(1)
        .map((b) => b.title);
    expect(titles(rows[1])).toEqual([
      "Переименовать",
      "Slow mode",
      "Ограничить ролью",
      "Пометить NSFW",
      "Удалить",
    ]);
    expect(titles(rows[2])).toEqual([
      "Переименовать",
      "Slow mode",
      "Сделать публичным",
      "Убрать NSFW",
      "Удалить",
    ]);
    expect(rows[2].className).toContain("is-muted");
  });

  it("drops a dragged row onto another and clears the drag mark", () => {
    act(() => clientStore.setState({ channels: [channel("a"), channel("b"), channel("c")] }));
    const actions = fakeActions();
    render(<ChannelList roles={[]} actions={actions} />);
    const rows = screen.getAllByRole("listitem");
    const dataTransfer = { setData: vi.fn(), effectAllowed: "" };
    fireEvent.dragStart(rows[0], { dataTransfer });
    expect(rows[0].className).toContain("is-dragging");
    fireEvent.drop(rows[2], { dataTransfer });
    expect(actions.reorder).toHaveBeenCalledWith("a", "c");
    expect(rows[0].className).not.toContain("is-dragging");
  });
});

describe("member list", () => {
  it("says so when the server has no members", () => {
    act(() => clientStore.setState({ members: [], roles: [] }));
    render(<MemberList onOpenProfile={() => undefined} />);
    expect(screen.getByRole("region", { name: "Участники" }).textContent).toContain(
      "Участников нет",
    );
  });

  it("lists names without the tag in the role colour, and opens the profile card", () => {
    act(() => {
      clientStore.setState({ user: { id: "me" } as never, presenceStatus: "dnd" });
      clientStore.setState({
        roles: [
          { id: "r1", name: "Игроки", color: null },
          { id: "r2", name: "Модераторы", color: "#ff0000" },
        ],
        members: [
          member({ user_id: "u2", nickname: "  ", role_ids: ["r1", "r2"], server_muted: true }),
          member({ user_id: "me", username: "я", discriminator: "0001" }),
        ],
      });
    });
    const onOpenProfile = vi.fn();
    render(
      <MemberList
        onOpenProfile={onOpenProfile}
        activityOf={(id) => (id === "me" ? { activityName: "Doom", streaming: false } : undefined)}
      />,
    );
    const name = screen.getByTitle("ilya#0420");
    expect(name.textContent).toBe("ilya");
    expect(name.style.color).toBe("rgb(255, 0, 0)");
    const [first, second] = screen.getAllByRole("button");
    expect(first.textContent).toContain("Модераторы");
    expect(first.textContent).toContain("Server muted");
    expect(first.querySelector(".member-dot--online")).not.toBeNull();
    expect(second.querySelector(".member-dot--dnd")).not.toBeNull();
    expect(screen.getByTitle("Играет Doom").textContent).toBe("Doom");
    fireEvent.click(second);
    expect(onOpenProfile).toHaveBeenCalledWith("me");
  });
});
