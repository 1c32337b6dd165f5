import { describe, expect, it, vi } from "vitest";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { LoginSession } from "../api/records";
import { createNoticeLine } from "../state/notice";
import { createClientStore } from "../state/store";
import { MemoryStorage } from "../test/memoryStorage";
import { SecurityTab } from "./SecurityTab";
import { createSessionList, formatSessionTime, type SessionListDeps } from "./sessions";

const row = (id: string, rotated: string | null = null): LoginSession => ({
  id,
  created_at: "2026-03-05T14:07:00",
  expires_at: "2026-04-04T09:05:00",
  rotated_at: rotated,
});

function setup(api: Partial<SessionListDeps["api"]> = {}) {
  const store = createClientStore({
    persistent: new MemoryStorage(),
    perWindow: new MemoryStorage(),
  });
  store.getState().setSession({ accessToken: "access-1", refreshToken: "refresh-1" });
  const fake = {
    listSessions: vi.fn(async () => [row("s1"), row("s2", "2026-03-06T08:00:00")]),
    revokeSession: vi.fn(async () => undefined),
    revokeOtherSessions: vi.fn(async () => undefined),
    ...api,
  };
  const list = createSessionList({ api: fake, store, notice: createNoticeLine(store) });
  return { store, api: fake, list, notice: () => store.getState().notice };
}

describe("session times", () => {
  it.each([
    ["2026-03-05T14:07:00", "05.03, 14:07"],
    ["2026-12-31T09:05:59", "31.12, 09:05"],
    ["2026-01-01T00:00:00", "01.01, 00:00"],
    ["не время", "не время"],
  ])("%s is shown as %s", (iso, shown) => {
    // Times without a zone are local, so the case holds in any time zone.
    expect(formatSessionTime(iso)).toBe(shown);
  });
});

describe("security tab", () => {
  it("shows nothing loaded until 'Обновить', then the rows with their times", async () => {
    const t = setup();
    render(<SecurityTab list={t.list} />);
    expect(screen.getByText("Активных сессий нет")).toBeTruthy();
    expect(t.api.listSessions).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole("button", { name: "Обновить" }));
    const rows = await screen.findAllByRole("listitem");
    expect(rows.map((r) => r.textContent)).toEqual([
      "05.03, 14:07истекает 04.04, 09:05",
      "05.03, 14:07истекает 04.04, 09:05обновлена 06.03, 08:00",
    ]);
  });

  it("shows 'Загрузка...' with the refresh button held while the list loads", async () => {
    let answer!: (rows: LoginSession[]) => void;
    const t = setup({ listSessions: () => new Promise((r) => (answer = r)) });
    render(<SecurityTab list={t.list} />);
    await userEvent.click(screen.getByRole("button", { name: "Обновить" }));
    expect(screen.getByText("Загрузка...")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Обновить" })).toHaveProperty("disabled", true);
    await act(async () => answer([]));
    expect(screen.getByText("Активных сессий нет")).toBeTruthy();
  });

  it("ends one session and drops its row", async () => {
    const t = setup();
    await t.list.load();
    render(<SecurityTab list={t.list} />);
    await userEvent.click(screen.getAllByRole("button", { name: "Завершить сессию" })[0]);
    expect(t.api.revokeSession).toHaveBeenCalledWith("access-1", "s1");
    expect(t.list.store.getState().sessions.map((s) => s.id)).toEqual(["s2"]);
  });

  it("ends the others with this client's refresh token, then loads the list again", async () => {
    const t = setup();
    render(<SecurityTab list={t.list} />);
    await userEvent.click(screen.getByRole("button", { name: "Завершить остальные сессии" }));
    expect(t.api.revokeOtherSessions).toHaveBeenCalledWith("access-1", "refresh-1");
    expect(t.api.listSessions).toHaveBeenCalledTimes(1);
    expect(await screen.findAllByRole("listitem")).toHaveLength(2);
  });
});

describe("session list failures", () => {
  it.each([
    ["load", (l: ReturnType<typeof setup>["list"]) => l.load(), "Не удалось загрузить сессии"],
    [
      "end one",
      (l: ReturnType<typeof setup>["list"]) => l.endOne("s1"),
      "Не удалось завершить сессию",
    ],
    [
      "end the others",
      (l: ReturnType<typeof setup>["list"]) => l.endOthers(),
      "Не удалось завершить остальные сессии",
    ],
  ])("%s: the fallback text on the notice line, the list unchanged", async (_n, run, text) => {
    const refuse = async () => Promise.reject(new Error(""));
    const t = setup();
    await t.list.load();
    const before = t.list.store.getState().sessions;
    Object.assign(t.api, {
      listSessions: refuse,
      revokeSession: refuse,
      revokeOtherSessions: refuse,
    });
    await run(t.list);
    expect(t.notice()).toBe(text);
    expect(t.list.store.getState()).toEqual({ sessions: before, loading: false });
  });

  it("the service's own text wins over the fallback", async () => {
    const t = setup({ listSessions: async () => Promise.reject(new Error("HTTP 502")) });
    await t.list.load();
    expect(t.notice()).toBe("HTTP 502");
  });

  it("goes with the account at sign-out, also an answer still on its way", async () => {
    let answer!: (rows: LoginSession[]) => void;
    const t = setup();
    await t.list.load();
    const stop = t.list.follow();
    t.api.listSessions = vi.fn(() => new Promise<LoginSession[]>((r) => (answer = r)));
    const late = t.list.load();
    t.store.getState().setSession(null);
    answer([row("old")]);
    await late;
    expect(t.list.store.getState()).toEqual({ sessions: [], loading: false });
    // Signed out, nothing is asked.
    await t.list.load();
    expect(t.api.listSessions).toHaveBeenCalledTimes(1);
    stop();
  });
});
