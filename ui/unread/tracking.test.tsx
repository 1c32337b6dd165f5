import { afterEach, describe, expect, it } from "vitest";
import { act, render, screen } from "@testing-library/react";
import type { Channel, Server } from "../api/records";
import { clientStore } from "../state/store";
import {
  forgetUnread,
  markActiveRead,
  markActiveUnread,
  startUnreadTracking,
  useChannelMarks,
  useServerSummaries,
} from "./tracking";
import { ChannelUnreadMark, RailUnreadMark, UNREAD_NAME_CLASS } from "./UnreadMarks";
import { pluggedEffects } from "../state/realtime/effects";
import { emit, frameHooks } from "../state/startup/hooks";

const server = (id: string): Server => ({
  id,
  name: id,
  description: null,
  icon_url: null,
  banner_url: null,
  owner_id: "u1",
});
const channel = (id: string, server_id: string): Channel => ({
  id,
  server_id,
  name: `канал-${id}`,
  channel_type: "text",
  position: 0,
  topic: null,
  slowmode_seconds: 0,
  is_nsfw: false,
  allowed_role_id: null,
});

/** A minimal channel list and rail drawn from the tracking hooks, as their screens will. */
function Row({ id }: { id: string }) {
  const { count, unread } = useChannelMarks(id);
  return (
    <li data-testid={id}>
      <span className={unread ? UNREAD_NAME_CLASS : undefined}>{id}</span>
      <ChannelUnreadMark count={count} unread={unread} />
    </li>
  );
}
function Rail() {
  const summaries = useServerSummaries();
  return (
    <ul>
      {["s1", "s2"].map((id) => (
        <li key={id} data-testid={`rail-${id}`}>
          <RailUnreadMark summary={summaries.get(id)} />
        </li>
      ))}
    </ul>
  );
}

afterEach(() => {
  const s = clientStore.getState();
  for (const id of [...s.unreadChannelIds]) s.forgetUnread(id);
  clientStore.setState({ channels: [], channelsByServer: {}, mentionCounts: [] });
});

describe("unread tracking on screen", () => {
  it("marks rows and the rail, and the header's menu clears and restores them", () => {
    act(() => {
      const s = clientStore.getState();
      s.setServers([server("s1"), server("s2")]);
      s.setChannels([channel("a", "s1"), channel("b", "s1")]);
      s.setMentionCounts([{ channel_id: "a", count: 2 }]);
      s.setActiveChannelId("a");
      s.markUnread("a");
      s.markUnread("b");
    });
    render(
      <>
        <ul>
          <Row id="a" />
          <Row id="b" />
        </ul>
        <Rail />
      </>,
    );
    expect(screen.getByTestId("a").textContent).toBe("a2");
    expect(screen.getByTestId("b").querySelector(`.${UNREAD_NAME_CLASS}`)).not.toBeNull();
    expect(screen.getByTestId("rail-s1").textContent).toBe("2");
    expect(screen.getByTestId("rail-s2").textContent).toBe("");

    act(() => markActiveRead());
    expect(screen.getByTestId("a").textContent).toBe("a");
    expect(screen.getByTestId("a").querySelector(`.${UNREAD_NAME_CLASS}`)).toBeNull();
    // Only b is unread now and nobody mentions the user: the rail shows the dot.
    expect(
      screen.getByTestId("rail-s1").querySelector("[aria-label='Непрочитано']"),
    ).not.toBeNull();

    act(() => markActiveUnread());
    expect(screen.getByTestId("a").querySelector("[aria-label='Непрочитано']")).not.toBeNull();

    act(() => {
      forgetUnread("a");
      forgetUnread("b");
    });
    expect(screen.getByTestId("rail-s1").textContent).toBe("");
    expect(screen.getByTestId("rail-s1").querySelector("[aria-label='Непрочитано']")).toBeNull();
  });

  it("marks every server whose channels were loaded, not only the active one", () => {
    act(() => {
      const s = clientStore.getState();
      s.setServers([server("s1"), server("s2")]);
      s.setActiveServerId("s1");
      s.setChannels([channel("a", "s1")]);
      // Loaded in the background after start; s2 is not active.
      s.recordServerChannels("s2", [channel("x", "s2"), channel("y", "s2")]);
      s.markUnread("x");
    });
    render(<Rail />);
    expect(screen.getByTestId("rail-s1").textContent).toBe("");
    expect(
      screen.getByTestId("rail-s2").querySelector("[aria-label='Непрочитано']"),
    ).not.toBeNull();
    act(() => clientStore.getState().setMentionCounts([{ channel_id: "y", count: 3 }]));
    expect(screen.getByTestId("rail-s2").textContent).toBe("3");
  });
});

describe("realtime effects of unread tracking", () => {
  it("marks another channel unread only while plugged in", () => {
    const stop = startUnreadTracking();
    pluggedEffects.markUnread("c9");
    expect(clientStore.getState().unreadChannelIds).toContain("c9");
    stop();
    pluggedEffects.markUnread("c10");
    expect(clientStore.getState().unreadChannelIds).not.toContain("c10");
  });
});

describe("reading a channel", () => {
  /** The frame's side of switching: the store changes, then its listeners hear of it. */
  const open = (channelId: string) => {
    clientStore.getState().setActiveChannelId(channelId);
    emit(frameHooks.activeChannelChanged, channelId);
  };
  const loaded = (channelId: string) => emit(frameHooks.messagesLoaded, channelId, []);
  const counts = (list: [string, number][]) =>
    clientStore
      .getState()
      .setMentionCounts(list.map(([channel_id, count]) => ({ channel_id, count })));

  function setUp() {
    const stop = startUnreadTracking();
    act(() => {
      const s = clientStore.getState();
      s.setServers([server("s1"), server("s2")]);
      s.setActiveServerId("s1");
      s.setChannels([channel("a", "s1"), channel("b", "s1")]);
      s.setActiveChannelId("b");
      counts([["a", 2]]);
      s.markUnread("a");
    });
    render(
      <>
        <ul>
          <Row id="a" />
          <Row id="b" />
        </ul>
        <Rail />
      </>,
    );
    return stop;
  }

  it("clears the mention count and the unread mark once the newest messages are loaded", () => {
    const stop = setUp();
    expect(screen.getByTestId("a").textContent).toBe("a2");
    act(() => open("a"));
    // Opened: no longer unread; the count stays until the messages are in view.
    expect(clientStore.getState().unreadChannelIds).not.toContain("a");
    expect(screen.getByTestId("a").textContent).toBe("a2");
    act(() => loaded("a"));
    expect(screen.getByTestId("a").textContent).toBe("a");
    expect(screen.getByTestId("rail-s1").textContent).toBe("");
    stop();
  });

  it("does not count mentions read live in the open channel, later or elsewhere", () => {
    const stop = setUp();
    act(() => {
      open("a");
      loaded("a");
    });
    // A live mention in the open channel; the service counts it until a reload.
    act(() => counts([["a", 1]]));
    expect(screen.getByTestId("a").textContent).toBe("a");
    // A late answer from before the load counts nothing either.
    act(() => counts([["a", 2]]));
    expect(screen.getByTestId("a").textContent).toBe("a");
    act(() => open("b"));
    act(() => loaded("b"));
    expect(screen.getByTestId("a").textContent).toBe("a");
    // A new mention while away shows on its own.
    act(() => counts([["a", 3]]));
    expect(screen.getByTestId("a").textContent).toBe("a1");
    expect(screen.getByTestId("rail-s1").textContent).toBe("1");
    // The channel loaded on another device: the service starts over, and so do the marks.
    act(() => counts([]));
    act(() => counts([["a", 1]]));
    expect(screen.getByTestId("a").textContent).toBe("a1");
    stop();
  });

  it("after a server switch the channel shown is not unread, and a late load of another is ignored", () => {
    const stop = setUp();
    act(() => {
      const s = clientStore.getState();
      s.markUnread("x");
      s.setActiveServerId("s2");
      s.setChannels([channel("x", "s2")]);
      open("x");
      loaded("a");
    });
    expect(clientStore.getState().unreadChannelIds).toEqual(["a"]);
    expect(clientStore.getState().mentionCounts).toEqual([{ channel_id: "a", count: 2 }]);
    stop();
  });
});
