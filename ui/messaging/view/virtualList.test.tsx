/**
 * The message list with a layout: jsdom lays nothing out, so the list gets a 600 px
 * window and every drawn entry 50 px, and scrolling moves `scrollTop` as a browser would.
 */
import { act, render, screen } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Channel, Message } from "../../api/records";
import { clientStore } from "../../state/store";
import { MessageList } from "./MessageList";
import { MessageLists, NO_LISTS, nextLists } from "./MessageLists";
import { jumpToMessage, messageViewStore } from "./viewState";

const VIEW = 600;
const ROW = 50;

const channel: Channel = {
  id: "c1",
  server_id: "s1",
  name: "general",
  channel_type: "text",
  position: 0,
  topic: null,
  slowmode_seconds: 0,
  is_nsfw: false,
  allowed_role_id: null,
};

// Ten minutes apart, so no two rows share a header and every entry is one row.
const message = (i: number, author = `u${i % 4}`): Message => ({
  id: `m${i}`,
  channel_id: "c1",
  author_id: author,
  content: `строка ${i}`,
  reply_to_message_id: null,
  attachments: [],
  created_at: new Date(Date.UTC(2026, 11, 16, 0, 0) + i * 600_000).toISOString(),
  updated_at: null,
  deleted_at: null,
});
const range = (from: number, to: number) =>
  Array.from({ length: to - from }, (_, k) => message(from + k));

const isList = (el: Element) => el.classList.contains("message-list");
const entryHeight = (el: Element): number =>
  el.classList.contains("message-list__spacer")
    ? parseFloat((el as HTMLElement).style.height) || 0
    : el.classList.contains("message-list__item")
      ? ROW
      : 0;

const saved: [object, string, PropertyDescriptor | undefined][] = [];
function stub(target: object, name: string, descriptor: PropertyDescriptor) {
  saved.push([target, name, Object.getOwnPropertyDescriptor(target, name)]);
  Object.defineProperty(target, name, { configurable: true, ...descriptor });
}

beforeAll(() => {
  const proto = HTMLElement.prototype;
  const rect = (height: number) => ({
    x: 0,
    y: 0,
    top: 0,
    left: 0,
    right: 800,
    bottom: height,
    width: 800,
    height,
    toJSON: () => ({}),
  });
  stub(proto, "offsetHeight", {
    get(this: HTMLElement) {
      return this.classList.contains("message-list__item") ? ROW : 0;
    },
  });
  stub(proto, "clientHeight", {
    get(this: HTMLElement) {
      return isList(this) ? VIEW : 0;
    },
  });
  stub(proto, "scrollHeight", {
    get(this: HTMLElement) {
      return isList(this) ? [...this.children].reduce((sum, el) => sum + entryHeight(el), 0) : 0;
    },
  });
  stub(proto, "getBoundingClientRect", {
    value(this: HTMLElement) {
      return rect(isList(this) ? VIEW : this.classList.contains("message-list__item") ? ROW : 0);
    },
  });
  stub(proto, "getClientRects", {
    value(this: HTMLElement) {
      return isList(this) ? [rect(VIEW)] : [];
    },
  });
  // Scrolling lands at once and is reported like a browser's, within the list's extent.
  stub(proto, "scrollTo", {
    value(this: HTMLElement, options: ScrollToOptions) {
      const most = Math.max(0, this.scrollHeight - this.clientHeight);
      this.scrollTop = Math.min(most, Math.max(0, options.top ?? this.scrollTop));
      this.dispatchEvent(new Event("scroll"));
    },
  });
});

afterAll(() => {
  for (const [target, name, descriptor] of saved.reverse()) {
    if (descriptor) Object.defineProperty(target, name, descriptor);
    else delete (target as Record<string, unknown>)[name];
  }
});

afterEach(() => {
  messageViewStore.setState({ highlighted: null });
});

function show(messages: Message[], history = { hasOlder: false, hasNewer: false }) {
  clientStore.setState({ user: { id: "me", username: "anna" } as never, members: [] });
  const props = {
    channel,
    userId: "me",
    username: "anna",
    serverEmpty: false,
    onCreateChannel: () => undefined,
  };
  const listHistory = { ...history, loadOlder: () => undefined, showLatest: () => undefined };
  const view = render(<MessageList {...props} messages={messages} history={listHistory} />);
  return {
    list: screen.getByRole("list", { name: "Сообщения" }),
    rerender: (next: Message[], more = history.hasOlder) =>
      view.rerender(
        <MessageList {...props} messages={next} history={{ ...listHistory, hasOlder: more }} />,
      ),
  };
}

/** Lets the virtualiser's frames and measurements run. */
const settle = () =>
  act(async () => {
    for (let i = 0; i < 6; i++) await new Promise((done) => requestAnimationFrame(done));
  });

const drawnIds = () =>
  [...document.querySelectorAll<HTMLElement>(".message-row")].map((r) => r.dataset.messageId);
/** Where a drawn row stands in the view, px from the view's top. */
function placeOf(list: HTMLElement, id: string): number {
  let top = 0;
  for (const el of list.children) {
    if (el.querySelector(`[data-message-id="${id}"]`)) return top - list.scrollTop;
    top += entryHeight(el);
  }
  throw new Error(`${id} is not drawn`);
}

function firstVisible(list: HTMLElement): { id: string; place: number } {
  const id = drawnIds().find((row) => placeOf(list, row!) >= 0)!;
  return { id, place: placeOf(list, id) };
}

const gapBelow = (list: HTMLElement) => list.scrollHeight - list.scrollTop - list.clientHeight;

describe("a long channel, virtualised", () => {
  it("opens at the newest message with only the rows near the view in the page", async () => {
    const { list } = show(range(0, 1_000), { hasOlder: true, hasNewer: false });
    await settle();
    const ids = drawnIds();
    expect(ids.length).toBeGreaterThan(VIEW / ROW - 1);
    expect(ids.length).toBeLessThan(40);
    expect(ids).toContain("m999");
    expect(gapBelow(list)).toBeLessThan(2);
    // The rows not drawn still take their room: the list is as high as all of them.
    expect(list.scrollHeight).toBeGreaterThan(1_000 * ROW);
  });

  it("jumps to a message far above, draws and highlights it", async () => {
    const { list } = show(range(0, 1_000));
    await settle();
    expect(drawnIds()).not.toContain("m40");
    act(() => jumpToMessage("m40"));
    await settle();
    const row = document.querySelector<HTMLElement>('[data-message-id="m40"]');
    expect(row?.classList.contains("is-highlighted")).toBe(true);
    // It stands in the middle of the view.
    const rowTop = [...list.children]
      .slice(
        0,
        [...list.children].findIndex((el) => el.contains(row)),
      )
      .reduce((sum, el) => sum + entryHeight(el), 0);
    expect(Math.abs(rowTop + ROW / 2 - (list.scrollTop + VIEW / 2))).toBeLessThan(ROW);
  });

  it("follows new messages at the bottom, and counts them while the reader is above", async () => {
    const first = range(0, 200);
    const { list, rerender } = show(first);
    await settle();
    rerender([...first, message(200)]);
    await settle();
    expect(drawnIds()).toContain("m200");
    expect(gapBelow(list)).toBeLessThan(2);

    act(() => list.scrollTo({ top: 2_000 }));
    await settle();
    const place = list.scrollTop;
    rerender([...first, message(200), message(201), message(202)]);
    await settle();
    expect(list.scrollTop).toBe(place);
    expect(screen.getByRole("button", { name: "2 новых сообщения" })).toBeTruthy();

    // The reader's own message brings the list down.
    rerender([...first, ...range(200, 203), message(203, "me")]);
    await settle();
    expect(gapBelow(list)).toBeLessThan(2);
  });

  it("an older page above keeps the rows being read where they are", async () => {
    const latest = range(500, 600);
    const { list, rerender } = show(latest, { hasOlder: true, hasNewer: false });
    await settle();
    act(() => list.scrollTo({ top: 1_000 }));
    await settle();
    const read = firstVisible(list);
    rerender([...range(450, 500), ...latest], true);
    await settle();
    // Rows not drawn above stand in by their guessed heights; the row read stays put.
    expect(placeOf(list, read.id)).toBe(read.place);
    expect(list.scrollTop).toBeGreaterThan(1_000 + 50 * ROW - 1);
  });
});

describe("the lists of channels left", () => {
  const other: Channel = { ...channel, id: "c2", name: "random" };
  const inOther = (count: number): Message[] =>
    range(0, count).map((m) => ({ ...m, id: `o${m.id.slice(1)}`, channel_id: "c2" }));
  const noHistory = {
    hasOlder: false,
    hasNewer: false,
    loadOlder: () => undefined,
    showLatest: () => undefined,
  };

  function lists() {
    clientStore.setState({ user: { id: "me", username: "anna" } as never, members: [] });
    const props = {
      userId: "me",
      username: "anna",
      serverEmpty: false,
      onCreateChannel: () => undefined,
      history: noHistory,
    };
    const view = render(<MessageLists {...props} channel={channel} messages={[]} />);
    return (open: Channel, messages: Message[]) =>
      view.rerender(<MessageLists {...props} channel={open} messages={messages} />);
  }
  const shownFrame = () => document.querySelector(".message-list-frame:not(.is-kept)")!;
  const shownRow = (id: string) =>
    shownFrame().querySelector<HTMLElement>(`[data-message-id="${id}"]`);

  it("shows a kept list at once, with its rows and its place, and keeps it out of sight meanwhile", async () => {
    const open = lists();
    const general = range(0, 1_000);
    open(channel, general);
    await settle();
    const row = shownRow("m999")!;
    const list = shownFrame().querySelector<HTMLElement>(".message-list")!;
    const place = list.scrollTop;
    expect(gapBelow(list)).toBeLessThan(2);

    open(other, inOther(300));
    await settle();
    // The left list is still in the page, out of sight and out of reach.
    const kept = document.querySelector<HTMLElement>(".message-list-frame.is-kept")!;
    expect(kept.hasAttribute("inert")).toBe(true);
    expect(kept.contains(row)).toBe(true);
    expect(shownRow("o299")).not.toBeNull();
    expect(shownRow("m999")).toBeNull();

    // Back: the very same rows, where they were, in the first frame.
    open(channel, general);
    expect(shownRow("m999")).toBe(row);
    expect(list.scrollTop).toBe(place);
    expect(shownFrame().querySelector(".message-list")).toBe(list);
    await settle();
    expect(gapBelow(list)).toBeLessThan(2);
  });

  it("a kept list left scrolled up opens at its newest message", async () => {
    const open = lists();
    const general = range(0, 1_000);
    open(channel, general);
    await settle();
    const list = shownFrame().querySelector<HTMLElement>(".message-list")!;
    act(() => list.scrollTo({ top: 1_000 }));
    await settle();
    open(other, inOther(50));
    await settle();
    open(channel, general);
    await settle();
    expect(gapBelow(list)).toBeLessThan(2);
  });

  it("after the fresh list comes in, shows it and nothing of the kept one that changed", async () => {
    const open = lists();
    const general = range(0, 1_000);
    open(channel, general);
    await settle();
    open(other, inOther(50));
    await settle();
    open(channel, general);
    // The service's list: the newest message edited, one more arrived.
    const fresh = [
      ...general.slice(0, 999),
      { ...general[999], content: "исправлено", updated_at: "2026-12-16T12:00:00Z" },
      message(1_000),
    ];
    open(channel, fresh);
    await settle();
    expect(shownRow("m999")!.textContent).toContain("исправлено");
    expect(shownRow("m999")!.textContent).not.toContain("строка 999");
    expect(shownRow("m1000")).not.toBeNull();
    expect(document.querySelectorAll('[data-message-id="m999"]')).toHaveLength(1);
  });

  it("keeps a few channels, never an older page, and never moves a list in the page", () => {
    const view = (id: string, count = 1, hasNewer = false) => ({
      channel: { ...channel, id },
      messages: range(0, count),
      history: { ...noHistory, hasNewer },
    });
    let state = NO_LISTS;
    for (const id of ["a", "b", "c", "d"]) state = nextLists(state, view(id), 2);
    expect(state.kept.map((v) => v.channel!.id)).toEqual(["b", "c"]);
    expect(state.order).toEqual(["b", "c", "d"]);
    // Back to b: it leaves the kept ones, d joins them; nothing moves.
    state = nextLists(state, view("b"), 2);
    expect(state.kept.map((v) => v.channel!.id)).toEqual(["c", "d"]);
    expect(state.order).toEqual(["b", "c", "d"]);
    // A list showing an older page, or nothing, is not kept.
    state = nextLists(nextLists(state, view("e", 1, true), 2), view("f", 0), 2);
    expect(state.kept.map((v) => v.channel!.id)).toEqual(["d", "b"]);
    expect(state.order).toEqual(["b", "d", "f"]);
  });
});
