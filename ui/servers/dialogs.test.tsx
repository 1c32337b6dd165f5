import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { clientStore } from "../state/store";
import type { ServerActions } from "./actions";
import { ChannelCreateDialog, RestrictDialog, SlowModeDialog, TopicDialog } from "./ChannelDialogs";
import { ChannelList } from "./ChannelList";
import { channel } from "./records.fixture";
import { showCreatedServer } from "./createdServer";
import { ServerCreatedDialog } from "./ServerCreatedDialog";

const everyone = { id: "r0", name: "@everyone", color: null };
const veterans = { id: "r1", name: "Ветераны", color: "#d9a441" };
const actionsWith = (overrides: Partial<ServerActions>) => overrides as unknown as ServerActions;

describe("channel creation dialog", () => {
  it("offers no private option on a server with only @everyone", () => {
    render(
      <ChannelCreateDialog
        type="voice"
        roles={[everyone]}
        onClose={() => undefined}
        actions={actionsWith({})}
      />,
    );
    expect(screen.getByRole("dialog", { name: "Голосовой канал" })).toBeTruthy();
    expect(screen.getByRole("checkbox")).toHaveProperty("disabled", true);
    expect(screen.getByText("На сервере нет ролей для приватного канала.")).toBeTruthy();
  });

  it("creates a private channel for the preselected role, trimmed", async () => {
    const createChannel = vi.fn(async () => undefined);
    const onClose = vi.fn();
    render(
      <ChannelCreateDialog
        type="text"
        roles={[everyone, veterans]}
        onClose={onClose}
        actions={actionsWith({ createChannel })}
      />,
    );
    const create = screen.getByRole("button", { name: "Создать" });
    await userEvent.type(screen.getByLabelText("Название"), "   ");
    expect(create).toHaveProperty("disabled", true);
    await userEvent.click(screen.getByRole("checkbox"));
    expect((screen.getByLabelText("Роль с доступом") as HTMLSelectElement).value).toBe("r1");
    await userEvent.type(screen.getByLabelText("Название"), "штаб ");
    await userEvent.click(create);
    expect(createChannel).toHaveBeenCalledWith("text", "штаб", "r1");
    expect(onClose).toHaveBeenCalled();
  });

  it("a category has no private option and reports a failure with the fallback", async () => {
    const createChannel = vi.fn(async () => Promise.reject(new Error("")));
    render(
      <ChannelCreateDialog
        type="category"
        roles={[everyone, veterans]}
        onClose={() => undefined}
        actions={actionsWith({ createChannel })}
      />,
    );
    expect(screen.queryByRole("checkbox")).toBeNull();
    await userEvent.type(screen.getByLabelText("Название"), "Разное{Enter}");
    expect((await screen.findByRole("alert")).textContent).toBe("Не удалось создать канал");
    expect((screen.getByLabelText("Название") as HTMLInputElement).value).toBe("Разное");
  });
});

describe("channel settings dialogs", () => {
  it("lists the slow-mode choices with the current one preselected", async () => {
    const setSlowmode = vi.fn(async () => undefined);
    render(
      <SlowModeDialog
        channel={{ ...channel("c"), slowmode_seconds: 60 }}
        onClose={() => undefined}
        actions={actionsWith({ setSlowmode })}
      />,
    );
    const choice = screen.getByLabelText("Задержка между сообщениями") as HTMLSelectElement;
    expect(document.activeElement).toBe(choice);
    expect([...choice.options].map((o) => o.textContent)).toEqual([
      "Выключен",
      "5 сек",
      "10 сек",
      "30 сек",
      "1 мин",
      "5 мин",
      "15 мин",
      "1 ч",
    ]);
    expect(choice.value).toBe("60");
    await userEvent.selectOptions(choice, "900");
    await userEvent.click(screen.getByRole("button", { name: "Сохранить" }));
    expect(setSlowmode).toHaveBeenCalledWith(expect.objectContaining({ id: "c" }), 900);
  });

  it("cannot restrict without a role besides @everyone", () => {
    render(
      <RestrictDialog
        channel={channel("c")}
        roles={[everyone]}
        onClose={() => undefined}
        actions={actionsWith({})}
      />,
    );
    expect(
      screen.getByText("На сервере нет ролей (кроме @everyone), поэтому канал нельзя ограничить."),
    ).toBeTruthy();
    expect(screen.getByRole("button", { name: "Ограничить" })).toHaveProperty("disabled", true);
  });

  it("shows the service's refusal inside the restriction dialog", async () => {
    const restrictChannel = vi.fn(async () => Promise.reject(new Error("Недостаточно прав")));
    render(
      <RestrictDialog
        channel={channel("c")}
        roles={[everyone, veterans]}
        onClose={() => undefined}
        actions={actionsWith({ restrictChannel })}
      />,
    );
    await userEvent.click(screen.getByRole("button", { name: "Ограничить" }));
    expect(restrictChannel).toHaveBeenCalledWith(expect.objectContaining({ id: "c" }), "r1");
    expect((await screen.findByRole("alert")).textContent).toBe("Недостаточно прав");
  });

  it("accepts a topic only when it differs; clearing it is allowed", async () => {
    const setTopic = vi.fn(async () => undefined);
    render(
      <TopicDialog
        channel={{ ...channel("c"), topic: "мемы" }}
        onClose={() => undefined}
        actions={actionsWith({ setTopic })}
      />,
    );
    const save = screen.getByRole("button", { name: "Сохранить" });
    expect(save).toHaveProperty("disabled", true);
    await userEvent.clear(screen.getByLabelText("Опишите, о чём канал"));
    expect(save).toHaveProperty("disabled", false);
    await userEvent.click(save);
    expect(setTopic).toHaveBeenCalledWith(expect.objectContaining({ id: "c" }), "");
  });
});

describe("selecting a channel", () => {
  it("makes it active and takes it off the unread list; categories stay unselectable", () => {
    act(() =>
      clientStore.setState({
        channels: [channel("cat", "category"), channel("a"), channel("b")],
        activeChannelId: "a",
      }),
    );
    clientStore.getState().markUnread("b");
    render(<ChannelList roles={[]} actions={actionsWith({})} />);
    fireEvent.click(screen.getByTitle("b"));
    expect(clientStore.getState().activeChannelId).toBe("b");
    expect(clientStore.getState().unreadChannelIds).not.toContain("b");
    fireEvent.click(screen.getByTitle("cat"));
    expect(clientStore.getState().activeChannelId).toBe("b");
  });
});

describe("server created dialog", () => {
  it("copies the invite code and confirms it; a refused clipboard confirms nothing", async () => {
    const notify = vi.fn();
    const writeClipboard = vi
      .fn<(text: string) => Promise<void>>()
      .mockRejectedValueOnce(new Error("denied"))
      .mockResolvedValue(undefined);
    act(() => showCreatedServer({ name: "Клуб", code: "abc123" }));
    render(<ServerCreatedDialog writeClipboard={writeClipboard} notify={notify} />);
    await userEvent.click(screen.getByRole("button", { name: "Скопировать" }));
    expect(notify).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole("button", { name: "Скопировать" }));
    expect(writeClipboard).toHaveBeenLastCalledWith("abc123");
    expect(notify).toHaveBeenCalledExactlyOnceWith("Скопировано");
    expect(screen.getByRole("button", { name: "Скопировано" })).toBeTruthy();
    act(() => showCreatedServer(null));
  });
});
