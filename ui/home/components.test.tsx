import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { UserProfile } from "../api/records";
import { noticeLine } from "../state/notice";
import { clientStore } from "../state/store";
import { createHomeActions, type HomeApi } from "./actions";
import { direct, friend, me, request } from "./home.fixture";
import { HOME_VIEW_START, homeView } from "./homeView";
import { HomeUnreadMark } from "./HomeUnreadMark";
import { HomeZone } from "./HomeZone";
import { ProfileCard } from "./ProfileCard";

const state = () => clientStore.getState();

function actionsWith(answers: Partial<Record<keyof HomeApi, unknown>> = {}) {
  const calls = new Map<string, ReturnType<typeof vi.fn>>();
  const api = new Proxy({} as HomeApi, {
    get: (_t, name: keyof HomeApi) => {
      if (!calls.has(name))
        calls.set(
          name,
          vi.fn(() => Promise.resolve(answers[name] ?? [])),
        );
      return calls.get(name);
    },
  });
  const actions = createHomeActions({
    api,
    store: clientStore,
    view: homeView,
    notice: noticeLine,
    clean: (t) => t.trim(),
  });
  return { api, actions };
}

beforeEach(() => {
  state().setSession({ accessToken: "tok", refreshToken: "r" });
  state().setUser(me);
});

afterEach(() => {
  state().clearAccount();
  state().setNotice(null);
  homeView.setState(HOME_VIEW_START);
});

const tab = (name: RegExp | string) => screen.getByRole("tab", { name });

describe("the friends page", () => {
  it("lists online friends (dnd included) with their labels, all friends on the other tab", async () => {
    state().setFriends([friend("a", "anna"), friend("b", "boris"), friend("c", "vera")]);
    state().setPresence({ a: "dnd", c: "idle", x: "online" });
    render(<HomeZone actions={actionsWith().actions} />);

    expect(tab("В сети").getAttribute("aria-selected")).toBe("true");
    const online = screen.getByRole("region", { name: "В сети — 2" });
    const rows = within(online).getAllByRole("listitem");
    expect(rows.map((r) => r.textContent)).toEqual(["anna#0002Не беспокоить", "vera#0002Отошёл"]);
    expect(within(rows[0]).getByRole("img", { name: "Не беспокоить" })).toBeTruthy();

    await userEvent.click(tab("Все"));
    expect(screen.getByRole("region", { name: "Все друзья — 3" })).toBeTruthy();
    expect(screen.getByText("Не в сети")).toBeTruthy();
  });

  it.each([
    ["В сети", "Сейчас никого нет в сети."],
    ["Все", "У вас пока нет друзей. Добавьте кого-нибудь!"],
    ["Ожидание", "Заявок нет."],
    ["Заблокированные", "Список заблокированных пуст."],
  ])("the %s tab says when it is empty", async (name, text) => {
    render(<HomeZone actions={actionsWith().actions} />);
    await userEvent.click(tab(name));
    expect(screen.getByText(text)).toBeTruthy();
  });

  it("one outgoing request: only the sent section, and the badges read 1", async () => {
    state().setFriendRequests([request("r1", "me", "b")]);
    render(<HomeZone actions={actionsWith().actions} />);
    expect(tab("Ожидание1")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Друзья1" })).toBeTruthy();
    await userEvent.click(tab(/Ожидание/));
    expect(screen.getByRole("region", { name: "Отправленные — 1" })).toBeTruthy();
    expect(screen.queryByRole("region", { name: /Входящие/ })).toBeNull();
    expect(screen.getByText("Ожидает ответа")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Отменить заявку" })).toBeTruthy();
  });

  it("the add form is disabled while blank and busy while sending", async () => {
    const { actions } = actionsWith({ addFriendByUsername: request("r9", "me", "z") });
    render(<HomeZone actions={actions} />);
    await userEvent.click(tab("Добавить в друзья"));
    const input = screen.getByPlaceholderText("имя#0000 или email");
    expect(document.activeElement).toBe(input);
    const button = screen.getByRole("button", { name: "Отправить заявку" });
    expect((button as HTMLButtonElement).disabled).toBe(true);
    await userEvent.type(input, "zoe#0042{Enter}");
    expect(await screen.findByText("Заявка отправлена: zoe#0042")).toBeTruthy();
    expect((input as HTMLInputElement).value).toBe("");
  });

  it("the sidebar lists conversations, offers groups only with friends, and opens one", async () => {
    const { actions, api } = actionsWith();
    render(<HomeZone actions={actions} />);
    expect(screen.getByText("Пока нет диалогов")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Создать групповой чат" })).toBeNull();

    state().setFriends([friend("a", "anna")]);
    state().setDmChannels([direct("d1", "a", "anna"), { id: "g1", kind: "group", name: "" }]);
    state().setDmUnread({ g1: 3 });
    const dms = await screen.findByRole("list", { name: "Диалоги" });
    expect(
      within(dms)
        .getAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual(["Aanna#0002", "ГГрупповой DM3"]);
    await userEvent.click(within(dms).getByText("anna#0002"));
    expect(api.listDmMessages).toHaveBeenCalledWith("tok", "d1");
    expect(screen.getByRole("heading", { name: "anna#0002" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Друзья" }).getAttribute("aria-pressed")).toBe(
      "false",
    );

    await userEvent.click(screen.getByRole("button", { name: "Создать групповой чат" }));
    expect(screen.getByRole("dialog", { name: "Групповой DM" })).toBeTruthy();
  });

  it("a conversation shows own bubbles apart from others' and sends from the input", async () => {
    const { actions, api } = actionsWith({
      sendDmMessage: { id: "m3", author_id: "me", content: "пока" },
    });
    state().setDmChannels([direct("d1", "a", "anna")]);
    state().setOpenDmId("d1");
    state().setDmMessages([
      { id: "m1", author_id: "a", content: "привет" },
      { id: "m2", author_id: "me", content: "**жирный**" },
    ]);
    render(<HomeZone actions={actions} />);
    const list = screen.getByRole("list", { name: "Сообщения диалога" });
    const bubbles = within(list).getAllByRole("listitem");
    expect(bubbles.map((b) => [b.textContent, b.classList.contains("dm-bubble--own")])).toEqual([
      ["привет", false],
      ["**жирный**", true],
    ]);
    await userEvent.type(screen.getByPlaceholderText("Сообщение"), "пока{Enter}");
    expect(api.sendDmMessage).toHaveBeenCalledWith("tok", "d1", "пока");
    expect(await within(list).findByText("пока")).toBeTruthy();
  });
});

describe("the profile card", () => {
  const profile: UserProfile = {
    id: "b",
    username: "boris",
    discriminator: "0002",
    avatar_url: "javascript:alert(1)",
    banner_url: null,
    bio: "Играю по вечерам",
    created_at: "2023-11-07T10:00:00Z",
    server_count: 21,
    status: "dnd",
  };
  const safeImage = (url: string | null | undefined) => (url?.startsWith("https://") ? url : null);

  it("shows a dnd user as online, the facts, and the add button for a stranger", async () => {
    const { actions, api } = actionsWith({ addFriendById: request("r1", "me", "b") });
    homeView.setState({ profile });
    render(<ProfileCard actions={actions} safeImage={safeImage} />);
    const card = screen.getByRole("dialog", { name: "Профиль boris" });
    expect(card.querySelector(".status-dot--online")).not.toBeNull();
    expect(card.querySelector("img:not(.profile-card__banner)")).toBeNull();
    expect(within(card).getByText("B")).toBeTruthy();
    expect(within(card).getByText("Играю по вечерам")).toBeTruthy();
    expect(within(card).getByText("С нами с 07 ноября 2023 г.")).toBeTruthy();
    expect(within(card).getByText("21 сервер")).toBeTruthy();
    await userEvent.click(within(card).getByRole("button", { name: "Добавить в друзья" }));
    expect(api.addFriendById).toHaveBeenCalledWith("tok", "b");
    expect(await within(card).findByText("Заявка в друзья отправлена")).toBeTruthy();
  });

  it("a friend gets the badge; the own card has no actions; the layer closes it", async () => {
    const { actions } = actionsWith();
    state().setFriends([friend("b", "boris")]);
    homeView.setState({ profile: { ...profile, status: "idle" } });
    const { container } = render(<ProfileCard actions={actions} safeImage={safeImage} />);
    expect(screen.getByText("В друзьях")).toBeTruthy();
    expect(container.querySelector(".status-dot--idle")).not.toBeNull();

    homeView.setState({ profile: { ...profile, id: "me", username: "anna" } });
    expect(await screen.findByRole("dialog", { name: "Профиль anna" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Написать сообщение" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Добавить в друзья" })).toBeNull();

    await userEvent.pointer({
      keys: "[MouseLeft]",
      target: container.querySelector(".dialog-layer")!,
    });
    expect(homeView.getState().profile).toBeNull();
  });
});

it("the home button's mark sums the unread direct messages", () => {
  const { container } = render(<HomeUnreadMark />);
  expect(container.textContent).toBe("");
  act(() => state().setDmUnread({ d1: 2, g1: 3 }));
  expect(container.textContent).toBe("5");
});
