import { describe, expect, it, vi } from "vitest";
import { createStore } from "zustand";
import { batch, withBatches } from "./batch";

const counter = () => withBatches(createStore(() => ({ a: 0, b: 0 })));

describe("batched store changes", () => {
  it("tells the listeners once, at the end of the outermost batch, from the state before it", () => {
    const store = counter();
    const listener = vi.fn();
    store.subscribe(listener);
    batch(store, () => {
      store.setState({ a: 1 });
      // Reads inside see what was changed so far.
      expect(store.getState().a).toBe(1);
      batch(store, () => store.setState({ b: 2 }));
      expect(listener).not.toHaveBeenCalled();
      store.setState({ a: 3 });
    });
    expect(listener).toHaveBeenCalledTimes(1);
    expect(listener).toHaveBeenCalledWith({ a: 3, b: 2 }, { a: 0, b: 0 });
  });

  it("tells nothing for a batch that changed nothing, and each change outside a batch at once", () => {
    const store = counter();
    const listener = vi.fn();
    const stop = store.subscribe(listener);
    batch(store, () => undefined);
    expect(listener).not.toHaveBeenCalled();
    store.setState({ a: 1 });
    store.setState({ a: 2 });
    expect(listener.mock.calls.map(([state]) => state.a)).toEqual([1, 2]);
    stop();
    store.setState({ a: 3 });
    expect(listener).toHaveBeenCalledTimes(2);
  });

  it("still tells what was changed before a change that threw", () => {
    const store = counter();
    const listener = vi.fn();
    store.subscribe(listener);
    expect(() =>
      batch(store, () => {
        store.setState({ a: 1 });
        throw new Error("stop");
      }),
    ).toThrow("stop");
    expect(listener).toHaveBeenCalledWith({ a: 1, b: 0 }, { a: 0, b: 0 });
  });
});
