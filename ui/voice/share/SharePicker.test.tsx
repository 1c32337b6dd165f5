import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { ScreenShareOptions } from "../types";
import { createScreenShare, type CaptureSource } from "./share";
import { SharePicker } from "./SharePicker";
import { WholeScreenConfirm } from "./WholeScreenConfirm";

const SOURCES: CaptureSource[] = [
  {
    id: 1,
    kind: "screen",
    title: "Экран 1",
    app_name: "",
    thumbnail: "data:image/jpeg;base64,AA",
    is_primary: true,
  },
  { id: 2, kind: "screen", title: "Экран 2", app_name: "", thumbnail: null, is_primary: false },
  {
    id: 9,
    kind: "window",
    title: "Отчёт.odt",
    app_name: "Редактор",
    thumbnail: null,
    is_primary: false,
  },
];

function openPicker(list: () => Promise<unknown> = async () => SOURCES, insideWindows = true) {
  const started: unknown[] = [];
  const share = createScreenShare({
    userAgent: () => (insideWindows ? "Windows NT 10.0" : "X11; Linux x86_64"),
    insideHost: () => true,
    invoke: (command) => (command === "list_capture_sources" ? list() : Promise.resolve(true)),
    manager: () => ({
      startScreenShare: async (_options, target) => void started.push(target),
      stopScreenShare: async () => {},
      setCameraEnabled: async () => {},
    }),
    options: () => ({ quality: "auto", fps: 30, audio: true }),
  });
  const onOptions = vi.fn<(change: Partial<ScreenShareOptions>) => void>();
  const options: ScreenShareOptions = { quality: "auto", fps: 45, audio: true };
  const view = () => (
    <>
      <SharePicker share={share} options={options} onOptions={onOptions} />
      <WholeScreenConfirm share={share} />
    </>
  );
  const rendered = render(view());
  return { share, started, onOptions, rendered, view };
}

const dialog = () => screen.getByRole("dialog", { name: "Демонстрация экрана" });
const tile = (name: RegExp) => within(dialog()).getByRole("button", { name });

describe("share picker", () => {
  it("gathers the sources, preselects the primary screen and shares it at once", async () => {
    let answer = (_: CaptureSource[]) => {};
    const t = openPicker(() => new Promise((done) => (answer = done)));
    await act(() => void t.share.toggleScreen(true));
    expect(within(dialog()).getByText("Собираю превью источников…")).toBeTruthy();
    await act(async () => answer(SOURCES));

    expect(screen.getByRole("tab", { name: "Экраны", selected: true })).toBeTruthy();
    expect(tile(/Экран 1/).getAttribute("aria-pressed")).toBe("true");
    expect(
      tile(/Экран 1/)
        .querySelector("img")
        ?.getAttribute("src"),
    ).toBe(SOURCES[0].thumbnail);
    const second = tile(/Экран 2/);
    expect(second).toHaveProperty("disabled", true);
    expect(second.getAttribute("title")).toBe("Выбор дополнительного монитора появится позже");

    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Начать показ" })));
    expect(t.started).toEqual([{ kind: "screen" }]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("lists windows with their application under the other tab, and the choice outlives a re-draw", async () => {
    const t = openPicker();
    await act(() => t.share.toggleScreen(true));
    fireEvent.click(screen.getByRole("tab", { name: "Окна" }));
    const window = tile(/Отчёт\.odt/);
    expect(within(window).getByText("Редактор")).toBeTruthy();
    fireEvent.click(window);
    t.rendered.unmount();
    render(t.view());
    expect(screen.getByRole("tab", { name: "Окна", selected: true })).toBeTruthy();
    expect(tile(/Отчёт\.odt/).getAttribute("aria-pressed")).toBe("true");
  });

  it.each([
    [
      "the host's message",
      () => Promise.reject(new Error("Нет доступа к экрану")),
      "Нет доступа к экрану",
    ],
    ["its own text", () => Promise.reject(new Error("")), "Не удалось получить список источников"],
    ["that nothing is there", async () => [], "Нет доступных источников."],
  ])("an empty list shows %s, with the start disabled", async (_name, list, text) => {
    const t = openPicker(list);
    await act(() => t.share.toggleScreen(true));
    expect(within(dialog()).getByText(text)).toBeTruthy();
    expect(screen.getByRole("button", { name: "Начать показ" })).toHaveProperty("disabled", true);
  });

  it("the refresh button asks again and recovers from a failure", async () => {
    let fail = true;
    const t = openPicker(async () => {
      if (fail) throw new Error("Сбой");
      return SOURCES;
    });
    await act(() => t.share.toggleScreen(true));
    fail = false;
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Обновить список" })));
    expect(within(dialog()).queryByText("Сбой")).toBeNull();
    expect(tile(/Экран 1/).getAttribute("aria-pressed")).toBe("true");
  });

  it("the settings row stores each change, and shows a stored rate between the choices", async () => {
    const t = openPicker();
    await act(() => t.share.toggleScreen(true));
    const fps = screen.getByRole("combobox", { name: "FPS" }) as HTMLSelectElement;
    expect(fps.value).toBe("45");
    expect([...fps.options].map((o) => o.value)).toEqual(["15", "30", "45", "60"]);
    const quality = screen.getByRole("combobox", { name: "Качество" }) as HTMLSelectElement;
    expect([...quality.options].map((o) => o.text)).toEqual([
      "Авто",
      "480p",
      "720p",
      "1080p",
      "1440p",
    ]);
    fireEvent.change(quality, { target: { value: "1080p" } });
    fireEvent.change(fps, { target: { value: "60" } });
    fireEvent.click(screen.getByRole("checkbox", { name: "Звук системы" }));
    expect(t.onOptions.mock.calls).toEqual([
      [{ quality: "1080p" }],
      [{ fps: 60 }],
      [{ audio: false }],
    ]);
  });

  it.each([
    ["the close button", () => fireEvent.click(screen.getByRole("button", { name: "Закрыть" }))],
    ["a press outside", () => fireEvent.mouseDown(dialog().parentElement!)],
  ])("%s closes it without sharing", async (_name, close) => {
    const t = openPicker();
    await act(() => t.share.toggleScreen(true));
    act(close);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(t.started).toEqual([]);
  });
});

describe("whole-screen question of the desktop client outside Windows", () => {
  it("says what will be shown; cancel starts nothing, the answer yes shares the screen", async () => {
    const t = openPicker(undefined, false);
    await act(() => t.share.toggleScreen(true));
    const question = screen.getByRole("dialog", { name: "Показать весь экран?" });
    expect(question.textContent).toContain("весь основной экран");
    fireEvent.click(within(question).getByRole("button", { name: "Отмена" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(t.started).toEqual([]);

    await act(() => t.share.toggleScreen(true));
    await act(async () =>
      fireEvent.click(screen.getByRole("button", { name: "Показать весь экран" })),
    );
    expect(t.started).toEqual([{ kind: "screen" }]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
