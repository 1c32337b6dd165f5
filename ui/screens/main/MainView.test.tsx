import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { Channel, Message, Server, User } from "../../api/records";
import { setReplyTarget } from "../../messaging/composer/composerInstance";
import { createNoticeLine } from "../../state/notice";
import { createSessionLifecycle, REFRESH_PERIOD_MS, type SessionDeps } from "../../state/session";
import { systemTimers } from "../../state/timers";
import { useClientStore, clientStore } from "../../state/store";
import { App } from "../../App";

const initial = useClientStore.getState();
afterEach(() => {
  useClientStore.setState(initial, true);
  clientStore.setState({ notice: null, profileLoading: false, profileLoadError: null });
});

function signIn(change: Partial<typeof initial> = {}) {
  useClientStore.setState({
    session: { accessToken: "a", refreshToken: "r" },
    user: { id: "u1", username: "anna", discriminator: "0042" } as User,
    servers: [{ id: "s1", name: "Орбита" } as Server],
    activeServerId: "s1",
    channels: [
      { id: "cat", name: "Общее", channel_type: "category" },
      { id: "t1", name: "общий", channel_type: "text" },
    ] as Channel[],
    ...change,
  });
  clientStore.setState({ profileLoading: false });
  return render(<App />);
}

/** A part that comes in its own file is compiled for the test when first shown: slow on a busy machine. */
const LAZY = { timeout: 15_000 };

describe("main window", () => {
  it("lays out rail, channel panel, handles, chat and right panel in a server", async () => {
    const { container } = signIn({ activeChannelId: "t1" });
    const grid = container.querySelector(".main-window") as HTMLElement;
    expect(grid.style.gridTemplateColumns).toBe("86px 288px 6px minmax(360px, 1fr) 6px 320px");
    expect(screen.getByRole("separator", { name: "Изменить ширину списка каналов" })).toBeTruthy();
    expect(screen.getByRole("separator", { name: "Изменить ширину правой панели" })).toBeTruthy();
    expect(screen.getByRole("heading", { level: 2, name: "общий" })).toBeTruthy();
    // The member list waits for the channel's messages; none come here, so not for long.
    expect(await screen.findByText("Участников нет", {}, { timeout: 5_000 })).toBeTruthy();
  });

  it("reads «Канал не выбран» without an active channel and shows the notice line", () => {
    clientStore.setState({ notice: "HTTP 502" });
    signIn({ activeChannelId: null });
    expect(screen.getByRole("heading", { name: "Канал не выбран" })).toBeTruthy();
    expect(screen.getByText("HTTP 502")).toBeTruthy();
  });

  it("keeps only the rail and one column at home, and the home button leads there", async () => {
    const { container } = signIn();
    await userEvent.click(screen.getByRole("button", { name: "Домой" }));
    const grid = container.querySelector(".main-window") as HTMLElement;
    expect(grid.style.gridTemplateColumns).toBe("86px minmax(0, 1fr)");
    expect(screen.queryByRole("separator")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Орбита" }));
    expect(useClientStore.getState().activeZone).toBe("server");
  });

  it("opens settings over the server layout and closes them by the dimming layer", async () => {
    signIn();
    await userEvent.click(screen.getByRole("button", { name: "Настройки" }));
    // The overlay comes in its own file the first time it opens.
    const panel = await screen.findByRole("dialog", { name: "Настройки" }, LAZY);
    fireEvent.mouseDown(panel);
    expect(useClientStore.getState().activeZone).toBe("settings");
    fireEvent.mouseDown(panel.parentElement!);
    expect(useClientStore.getState().activeZone).toBe("server");
  });

  it("widens the channel panel by dragging its handle, within its bounds", () => {
    const { container } = signIn();
    const handle = screen.getByRole("separator", { name: "Изменить ширину списка каналов" });
    fireEvent.pointerDown(handle, { button: 0, clientX: 374 });
    fireEvent.pointerMove(window, { clientX: 384 });
    const grid = container.querySelector(".main-window") as HTMLElement;
    expect(grid.style.gridTemplateColumns.split(" ")[1]).toBe("298px");
    fireEvent.pointerMove(window, { clientX: 600 });
    expect(grid.style.gridTemplateColumns.split(" ")[1]).toBe("300px");
    fireEvent.pointerUp(window);
    fireEvent.pointerMove(window, { clientX: 100 });
    expect(grid.style.gridTemplateColumns.split(" ")[1]).toBe("300px");
    expect(localStorage.getItem("zelvo_channel_panel_width")).toBe("300");
  });
});

describe("screens", () => {
  it("shows the welcome screen to a user without servers, and home after its action", async () => {
    signIn({ servers: [], activeServerId: null });
    expect(screen.getByText("anna#0042")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: /Перейти в личные сообщения/ }));
    expect(await screen.findByRole("heading", { name: "Друзья" }, LAZY)).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Домой" }));
    expect(screen.getByRole("heading", { name: "Друзья" })).toBeTruthy();
  });

  it("shows the loading screen until the user is known, and its error with the two buttons", () => {
    signIn({ user: null });
    act(() => clientStore.setState({ profileLoading: true }));
    expect(screen.getByText("Загружаем ваш Зельво...")).toBeTruthy();
    expect(screen.queryByRole("button")).toBeNull();
    act(() => clientStore.setState({ profileLoading: false, profileLoadError: "Failed to fetch" }));
    expect(screen.getByRole("alert").textContent).toBe("Failed to fetch");
    expect(screen.getByRole("button", { name: "Повторить" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Выйти" })).toBeTruthy();
  });
});

describe("a token refresh", () => {
  afterEach(() => vi.useRealTimers());

  it("at 45 minutes keeps an open dialog, the typed text and the reply target", async () => {
    vi.useFakeTimers();
    const user = { id: "u1", username: "anna", discriminator: "0042" } as User;
    const servers = [{ id: "s1", name: "Орбита", owner_id: "u1" } as Server];
    let renewals = 0;
    const lifecycle = createSessionLifecycle({
      api: {
        me: async () => user,
        listServers: async () => servers,
        mentionCounts: async () => [],
        refresh: async () => ({
          access_token: `a${++renewals}`,
          refresh_token: `r${renewals}`,
        }),
        logout: async () => undefined,
      } as unknown as SessionDeps["api"],
      store: clientStore,
      notice: createNoticeLine(clientStore),
      timers: systemTimers,
    });
    signIn({
      activeChannelId: "t1",
      messages: [
        { id: "m1", channel_id: "t1", author_id: "u2", content: "вопрос", attachments: [] },
      ] as unknown as Message[],
    });
    const stop = lifecycle.start();
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(clientStore.getState().session?.accessToken).toBe("a1");

    act(() => setReplyTarget("m1"));
    fireEvent.change(screen.getByRole("textbox", { name: "Сообщение в #общий" }), {
      target: { value: "почти дописал" },
    });
    fireEvent.click(screen.getByTitle("Создать текстовый канал"));
    const dialog = screen.getByRole("dialog", { name: "Текстовый канал" });
    fireEvent.change(within(dialog).getByLabelText("Название"), { target: { value: "новости" } });

    await act(() => vi.advanceTimersByTimeAsync(REFRESH_PERIOD_MS));
    expect(clientStore.getState().session?.accessToken).toBe("a2");
    expect(screen.queryByText("Загружаем ваш Зельво...")).toBeNull();
    expect(
      (
        within(screen.getByRole("dialog", { name: "Текстовый канал" })).getByLabelText(
          "Название",
        ) as HTMLInputElement
      ).value,
    ).toBe("новости");
    expect(
      (screen.getByRole("textbox", { name: "Сообщение в #общий" }) as HTMLTextAreaElement).value,
    ).toBe("почти дописал");
    expect(screen.getByTitle("Отменить ответ")).toBeTruthy();
    stop();
  });
});
