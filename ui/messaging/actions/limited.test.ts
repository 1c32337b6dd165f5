import { describe, expect, it } from "vitest";
import { eachLimited } from "./limited";

/** A task whose answers the test gives by hand, recording what is under way. */
function handTasks() {
  const pending = new Map<number, { resolve: (v: string) => void; reject: (e: Error) => void }>();
  const started: number[] = [];
  let most = 0;
  const task = (item: number) =>
    new Promise<string>((resolve, reject) => {
      started.push(item);
      pending.set(item, {
        resolve: (v) => (pending.delete(item), resolve(v)),
        reject: (e) => (pending.delete(item), reject(e)),
      });
      most = Math.max(most, pending.size);
    });
  const settle = () => new Promise((done) => setTimeout(done));
  return { pending, started, task, settle, most: () => most };
}

describe("a few requests at a time", () => {
  it("keeps at most the limit under way and yields the answers in the items' order", async () => {
    const hand = handTasks();
    const items = Array.from({ length: 10 }, (_, i) => i);
    const all = eachLimited(items, 3, hand.task);
    expect(hand.started).toEqual([0, 1, 2]);
    // Answered out of order: each answer lets the next item go.
    while (hand.pending.size > 0) {
      const [last] = [...hand.pending.keys()].slice(-1);
      hand.pending.get(last)!.resolve(`a${last}`);
      await hand.settle();
    }
    expect(await all).toEqual(items.map((i) => `a${i}`));
    expect(hand.most()).toBe(3);
    expect(hand.started.sort((a, b) => a - b)).toEqual(items);
  });

  it("sends nothing more after a failure, and fails with it", async () => {
    const hand = handTasks();
    const all = eachLimited([1, 2, 3, 4, 5], 2, hand.task);
    hand.pending.get(1)!.reject(new Error("HTTP 500"));
    await expect(all).rejects.toThrow("HTTP 500");
    hand.pending.get(2)?.resolve("late");
    await hand.settle();
    expect(hand.started).toEqual([1, 2]);
  });

  it("sends nothing more once it is no longer wanted, and yields nothing", async () => {
    const hand = handTasks();
    let wanted = true;
    const all = eachLimited([1, 2, 3, 4], 1, hand.task, () => wanted);
    hand.pending.get(1)!.resolve("a");
    await hand.settle();
    wanted = false;
    hand.pending.get(2)!.resolve("b");
    expect(await all).toBeNull();
    expect(hand.started).toEqual([1, 2]);
  });

  it("yields an empty list for no items", async () => {
    expect(await eachLimited([], 4, () => Promise.resolve(1))).toEqual([]);
  });
});
