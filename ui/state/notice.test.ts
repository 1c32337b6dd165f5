import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "../test/memoryStorage";
import { createClientStore } from "./store";
import { createNoticeLine, ignoreFailure, localErrorText, stopOnFailure } from "./notice";

function line() {
  const store = createClientStore({
    persistent: new MemoryStorage(),
    perWindow: new MemoryStorage(),
  });
  return { store, notice: createNoticeLine(store), text: () => store.getState().notice };
}

describe("notice line", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("shows a failure's text, or the fallback when it has none, until replaced", () => {
    const { notice, text } = line();
    notice.showFailure(new Error("HTTP 500"), "Не удалось загрузить сессии");
    expect(text()).toBe("HTTP 500");
    notice.showFailure(new Error(""), "Не удалось загрузить сессии");
    expect(text()).toBe("Не удалось загрузить сессии");
    vi.advanceTimersByTime(60_000);
    expect(text()).toBe("Не удалось загрузить сессии");
  });

  it("clears a transient notice after 4,000 ms, or after the caller's delay", () => {
    const { notice, text } = line();
    notice.showTransient("Скопировано");
    vi.advanceTimersByTime(3_999);
    expect(text()).toBe("Скопировано");
    vi.advanceTimersByTime(1);
    expect(text()).toBeNull();

    notice.showTransient("Подключение…", 15_000);
    vi.advanceTimersByTime(14_999);
    expect(text()).toBe("Подключение…");
    vi.advanceTimersByTime(1);
    expect(text()).toBeNull();
  });

  it("a new transient notice cancels the earlier timer", () => {
    const { notice, text } = line();
    notice.showTransient("первое");
    vi.advanceTimersByTime(3_000);
    notice.showTransient("второе");
    vi.advanceTimersByTime(3_000);
    expect(text()).toBe("второе");
    vi.advanceTimersByTime(1_000);
    expect(text()).toBeNull();
  });

  it("a lasting notice shown after a transient one is not cleared by its timer", () => {
    const { store, notice, text } = line();
    notice.showTransient("Скопировано");
    notice.show("Ошибка сети");
    vi.advanceTimersByTime(5_000);
    expect(text()).toBe("Ошибка сети");

    notice.showTransient("Скопировано");
    store.getState().setNotice("HTTP 502");
    vi.advanceTimersByTime(5_000);
    expect(text()).toBe("HTTP 502");
  });

  it("ending a transient notice clears it at once, and leaves a lasting one alone", () => {
    const { notice, text } = line();
    notice.showTransient("Скопировано");
    notice.endTransient();
    expect(text()).toBeNull();

    notice.show("HTTP 500");
    notice.endTransient();
    expect(text()).toBe("HTTP 500");
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("other ways of failing", () => {
  it("the local error text falls back like the notice line", () => {
    expect(localErrorText(new Error("Неверный пароль"), "Не удалось")).toBe("Неверный пароль");
    expect(localErrorText(new Error(""), "Не удалось")).toBe("Не удалось");
  });

  it("ignored failures yield nothing; successes pass", async () => {
    await expect(ignoreFailure(Promise.reject(new Error("x")))).resolves.toBeUndefined();
    await expect(ignoreFailure(Promise.resolve(5))).resolves.toBe(5);
  });

  it("a not-handled failure stops before what follows", async () => {
    const after = vi.fn();
    await stopOnFailure(Promise.reject(new Error("x")), after);
    expect(after).not.toHaveBeenCalled();
    await stopOnFailure(Promise.resolve("ok"), after);
    expect(after).toHaveBeenCalledWith("ok");
  });
});
