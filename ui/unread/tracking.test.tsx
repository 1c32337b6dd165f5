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
