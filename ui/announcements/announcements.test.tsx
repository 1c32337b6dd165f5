import { describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ClientBootstrap } from "../api/records";
import { MemoryStorage } from "../test/memoryStorage";
import { AnnouncementList } from "./AnnouncementList";
import { createAnnouncements, readableAnnouncements, severityColour } from "./announcements";

const bootstrap: ClientBootstrap = {
  announcements: [
    { id: "a1", title: "Плановые работы", body: "В 03:00 чат недоступен.", severity: "warning" },
    { id: "a2", title: "Новый клиент", body: "Обновитесь.", severity: "info" },
  ],
  feature_flags: { voice_v2: true },
};

function start(
  storage: MemoryStorage,
  answer: () => Promise<ClientBootstrap> = async () => bootstrap,
) {
  return createAnnouncements({ api: { clientBootstrap: vi.fn(answer) }, storage });
}

const titles = () =>
  screen.queryAllByRole("article").map((a) => a.querySelector("strong")?.textContent);

describe("announcements", () => {
  it("a dismissed one stays hidden after a restart, though the service sends it again", async () => {
    const storage = new MemoryStorage();
    const first = start(storage);
    await first.load();
    const view = render(<AnnouncementList source={first} />);
    expect(screen.getByRole("region", { name: "Объявления Зельво" })).toBeTruthy();
    expect(titles()).toEqual(["Плановые работы", "Новый клиент"]);
    await userEvent.click(screen.getAllByRole("button", { name: "Скрыть" })[0]);
    expect(titles()).toEqual(["Новый клиент"]);
    view.unmount();

    const next = start(storage);
    await next.load();
    render(<AnnouncementList source={next} />);
    expect(titles()).toEqual(["Новый клиент"]);
    expect(JSON.parse(storage.getItem("zelvo_dismissed_announcements")!)).toEqual(["a1"]);
  });

  it("stores the feature flags of each bootstrap; a failed one keeps them and shows nothing", async () => {
    const storage = new MemoryStorage();
    await start(storage).load();
    expect(storage.getItem("zelvo_client_feature_flags")).toBe('{"voice_v2":true}');
    const failing = start(storage, async () => Promise.reject(new Error("HTTP 503")));
    await failing.load();
    expect(storage.getItem("zelvo_client_feature_flags")).toBe('{"voice_v2":true}');
    render(<AnnouncementList source={failing} />);
    expect(screen.queryByRole("region")).toBeNull();
  });

  it("reads the stored list once, dropping what is not an id, and never prunes it", () => {
    const storage = new MemoryStorage({ zelvo_dismissed_announcements: '["old", 3, null, "a2"]' });
    const a = start(storage);
    expect(a.store.getState().dismissed).toEqual(["old", "a2"]);
    expect(storage.getItem("zelvo_dismissed_announcements")).toBe('["old","a2"]');
    expect(
      start(new MemoryStorage({ zelvo_dismissed_announcements: "{" })).store.getState().dismissed,
    ).toEqual([]);
  });

  it.each([
    ["warning", "#d97706"],
    ["critical", "#dc2626"],
    ["info", "var(--brand)"],
    ["", "var(--brand)"],
    [undefined, "var(--brand)"],
  ])("severity %j draws the border in %s", (severity, colour) => {
    expect(severityColour(severity)).toBe(colour);
  });

  it("takes the entries it can draw from a hand-edited file", () => {
    expect(
      readableAnnouncements([
        { id: 7, title: "Номер как id", body: "текст" },
        { id: "x", body: "без заголовка" },
        "строка",
        { id: "y", title: "Без текста", severity: 2 },
      ]),
    ).toEqual([
      { id: "7", title: "Номер как id", body: "текст", severity: "" },
      { id: "y", title: "Без текста", body: "", severity: "" },
    ]);
    expect(readableAnnouncements(undefined)).toEqual([]);
  });
});
