import { afterEach, describe, expect, it, vi } from "vitest";
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { gameDetection } from "../../activity/live";
import { ownActivity } from "../../presence/ownActivity";
import { startPresencePublishing } from "../../presence/publish";
import { SettingsPanel } from "../../settings/SettingsPanel";
import { KEYS } from "../../state/keys";
import { clientStore, useClientStore } from "../../state/store";
import { startActivityAndNotifications } from "./activityAndNotifications";

const initial = useClientStore.getState();
afterEach(() => {
  useClientStore.setState(initial, true);
  delete (globalThis as Record<string, unknown>).__zelvoHost;
  vi.unstubAllGlobals();
});

/** The host's bridge with a process list; other commands answer null. */
function insideHost(processes: string[]) {
  (globalThis as Record<string, unknown>).__zelvoHost = {
    invoke: vi.fn((command: string) =>
      Promise.resolve(command === "list_running_processes" ? processes : null),
    ),
    listen: () => Promise.resolve(() => undefined),
    channel: () => ({ id: 1, close: () => undefined }),
  };
}

describe("game detection feeding presence", () => {
  it("publishes the detected title, and null once detection is switched off", async () => {
    insideHost(["bash", "cs2.exe"]);
    vi.stubGlobal(
      "fetch",
      vi.fn(() => Promise.resolve(new Response("{}", { status: 404 }))),
    );
    clientStore.getState().setSession({ accessToken: "a", refreshToken: "r" });
    const updatePresence = vi.fn((_token: string, _body: { activity_name: string | null }) =>
      Promise.resolve(),
    );
    const stopPublishing = startPresencePublishing({
      store: clientStore,
      own: ownActivity,
      updatePresence,
    });
    const stop = startActivityAndNotifications();
    const published = () => updatePresence.mock.calls.at(-1)?.[1].activity_name;

    await vi.waitFor(() => expect(published()).toBe("Counter-Strike 2"));
    // The failed lookup leaves the title without a cover.
    expect(ownActivity.getState()).toMatchObject({ game: "Counter-Strike 2", gameCover: null });

    gameDetection.setEnabled(false);
    expect(published()).toBeNull();
    expect(localStorage.getItem(KEYS.gameAutodetect)).toBe("false");
    stop();
    stopPublishing();
  });
});

describe("the settings of both", () => {
  it("sets the global mode (asking for permission at once) and the mass-mention switch", async () => {
    const requestPermission = vi.fn(() => Promise.resolve("granted"));
    vi.stubGlobal(
      "Notification",
      Object.assign(function Notification() {}, { permission: "default", requestPermission }),
    );
    const stop = startActivityAndNotifications();
    const user = userEvent.setup();
    render(<SettingsPanel profile={{ density: "cozy", onDensity: () => undefined }} />);

    await user.click(screen.getByRole("tab", { name: "Уведомления" }));
    const tab = screen.getByRole("tabpanel", { name: "Уведомления" });
    expect(within(tab).getByRole("radio", { name: "Упоминания" })).toHaveProperty("checked", true);
    await user.click(within(tab).getByRole("radio", { name: "Ничего" }));
    expect(requestPermission).not.toHaveBeenCalled();
    await user.click(within(tab).getByRole("radio", { name: "Все" }));
    expect(localStorage.getItem(KEYS.notificationMode)).toBe("all");
    expect(requestPermission).toHaveBeenCalledTimes(1);

    const suppress = within(tab).getByRole("checkbox", { name: "Подавлять @everyone/@here" });
    expect(suppress).toHaveProperty("checked", true);
    await user.click(suppress);
    expect(localStorage.getItem(KEYS.suppressMassMentions)).toBe("false");
    stop();
  });

  it("shows the detection switch with the hint for its state", async () => {
    const stop = startActivityAndNotifications();
    const user = userEvent.setup();
    render(<SettingsPanel profile={{ density: "cozy", onDensity: () => undefined }} />);
    await user.click(screen.getByRole("tab", { name: "Профиль" }));
    const toggle = screen.getByRole("checkbox", { name: "Автоопределение игр" });
    expect(
      screen.getByText("Игра не запущена — статус «Играет» выставится автоматически."),
    ).toBeTruthy();
    await user.click(toggle);
    expect(screen.getByText("Выключено — активность задаётся вручную.")).toBeTruthy();
    await user.click(toggle);
    gameDetection.store.setState({ game: "Dota 2" });
    expect(await screen.findByText("Сейчас определена игра: Dota 2")).toBeTruthy();
    stop();
  });
});
