import { afterEach, describe, expect, it } from "vitest";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { Member, Server, User, UserProfile } from "../../api/records";
import { setTransport } from "../../api/request";
import { homeView, HOME_VIEW_START } from "../../home/homeView";
import { chatSlot } from "../../messaging/view/slots";
import { clientStore, useClientStore } from "../../state/store";
import { App } from "../../App";
import { featureStartTasks } from "./featureStart";

const initial = useClientStore.getState();
const stops: (() => void)[] = [];
afterEach(() => {
  stops.splice(0).forEach((stop) => stop());
  useClientStore.setState(initial, true);
  homeView.setState(HOME_VIEW_START);
});

const boris: UserProfile = {
  id: "u2",
  username: "boris",
  discriminator: "0002",
  avatar_url: null,
  banner_url: null,
  bio: null,
  created_at: "2024-05-01T00:00:00Z",
  server_count: 2,
  status: "online",
};

/** The signed-in app whose service answers every profile request with Boris. */
function signedIn() {
  const requested: string[] = [];
  stops.push(
    setTransport({
      fetch: async (url) => {
        requested.push(url);
        return new Response(JSON.stringify(url.endsWith("/users/u2") ? boris : []), {
          status: 200,
        });
      },
    }),
  );
  const task = featureStartTasks.find((t) => t.name === "profile card from message authors")!;
  const stop = task.start();
  if (stop) stops.push(stop);
  useClientStore.setState({
    session: { accessToken: "a", refreshToken: "r" },
    user: { id: "u1", username: "anna", discriminator: "0001" } as User,
    servers: [{ id: "s1", name: "Орбита" } as Server],
    activeServerId: "s1",
    members: [
      {
        user_id: "u2",
        username: "boris",
        discriminator: "0002",
        nickname: null,
        avatar_url: null,
        member_avatar_url: null,
        role_ids: [],
        server_muted: false,
        server_deafened: false,
      } as Member,
    ],
  });
  clientStore.setState({ profileLoading: false });
  render(<App />);
  return requested;
}

describe("the profile card opens from", () => {
  it("a member row of the right panel", async () => {
    const requested = signedIn();
    // The member list comes once the first messages are drawn, or soon when none come.
    await userEvent.click(await screen.findByRole("button", { name: /boris/ }, { timeout: 5_000 }));
    expect(await screen.findByRole("dialog", { name: "Профиль boris" })).toBeTruthy();
    expect(screen.getByText("2 сервера")).toBeTruthy();
    expect(requested.some((url) => url.endsWith("/users/u2"))).toBe(true);
  });

  it("a message author, through the chat panel's slot", async () => {
    signedIn();
    act(() => chatSlot("openProfile")!("u2", 10, 20));
    expect(await screen.findByRole("dialog", { name: "Профиль boris" })).toBeTruthy();
  });
});
