import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clientStore } from "../../state/store";
import { FakeTrack } from "../room.fixture";
import { screenShare, voice } from "../session";
import type { MediaTile, VoiceState } from "../types";
import { MediaTiles } from "./MediaTiles";
import { pausedPreviews, pauseText, tilesToShow } from "./tiles";

const ME = "u-me";

function mediaTile(identity: string, name: string, id: string, paused = false): MediaTile {
  const track = new FakeTrack("video", id);
  track.mediaStreamTrack = { id } as MediaStreamTrack;
  return { identity, name, track, paused };
}

const myScreen = mediaTile(ME, "анна", "s-me");
const borisScreen = mediaTile("u-b", "борис", "s-b");
const myCamera = mediaTile(ME, "анна", "c-me");
const veraCamera = mediaTile("u-v", "вера", "c-v");

const STATE: Pick<VoiceState, "screenShares" | "cameras"> = {
  screenShares: [myScreen, borisScreen],
  cameras: [veraCamera, myCamera],
};

describe("which tiles show", () => {
  const listed = (hidden: boolean, user: string | null) =>
    tilesToShow(STATE, hidden, user).map((t) => `${t.kind} ${t.tile.name}${t.own ? " (own)" : ""}`);

  it.each([
    [
      "screens first, then cameras, each in the session's order",
      false,
      ME,
      ["screen анна (own)", "screen борис", "camera вера", "camera анна (own)"],
    ],
    [
      "hidden streams drop the screens and keep the cameras",
      true,
      ME,
      ["camera вера", "camera анна (own)"],
    ],
    [
      "nobody signed in owns nothing",
      false,
      null,
      ["screen анна", "screen борис", "camera вера", "camera анна"],
    ],
  ])("%s", (_name, hidden, user, expected) => {
    expect(listed(hidden, user)).toEqual(expected);
  });

  it.each([
    [false, false, false, null],
    [true, true, false, "На паузе (только у вас)"],
    [false, true, false, "На паузе"],
    [false, false, true, "На паузе"],
    [true, false, true, "На паузе (только у вас)"],
  ])("own %s, preview paused %s, publication paused %s: %j", (own, preview, paused, text) => {
    const [shown] = tilesToShow(
      { screenShares: [{ ...myScreen, paused }], cameras: [] },
      false,
      own ? ME : "x",
    );
    expect(pauseText(shown, preview)).toBe(text);
  });
});

describe("video tiles above the chat", () => {
  const show = (state: Partial<VoiceState>) =>
    act(() =>
      voice.store.setState({
        voiceState: { connected: true, participants: [], screenShares: [], cameras: [], ...state },
      }),
    );
  const strip = () => screen.getByRole("region", { name: "Трансляции и камеры" });
  const tileOf = (caption: string) =>
    within(strip()).getByText(caption).closest("figure") as HTMLElement;

  beforeEach(() => {
    // The test DOM plays no media.
    vi.spyOn(HTMLMediaElement.prototype, "pause").mockImplementation(() => {});
    vi.spyOn(HTMLMediaElement.prototype, "play").mockResolvedValue(undefined);
    clientStore.setState({ user: { id: ME } as never, voiceFocusOpen: false });
  });
  afterEach(() => {
    voice.store.setState({
      voiceState: { connected: false, participants: [], screenShares: [], cameras: [] },
    });
    voice.store.setState({ participantVolumes: {} });
    pausedPreviews.setState({ paused: {} });
    clientStore.setState({ user: null, voiceFocusOpen: false });
    vi.restoreAllMocks();
  });

  it("is absent with nothing to show, also when the only share is hidden", () => {
    render(<MediaTiles />);
    expect(screen.queryByRole("region", { name: "Трансляции и камеры" })).toBeNull();
    show({ screenShares: [borisScreen] });
    expect(strip()).toBeTruthy();
    act(() => clientStore.getState().setVoiceFocusOpen(true));
    expect(screen.queryByRole("region", { name: "Трансляции и камеры" })).toBeNull();
  });

  it("plays each track muted by itself in a frame of its kind, and lets it go when it ends", () => {
    render(<MediaTiles />);
    show({ screenShares: [borisScreen], cameras: [veraCamera] });
    const video = tileOf("борис").querySelector("video")!;
    expect(video.muted && video.autoplay).toBe(true);
    expect((borisScreen.track as FakeTrack).attached).toEqual([video]);
    expect(tileOf("борис").className).toContain("media-tile--screen");
    expect(tileOf("вера").className).toContain("media-tile--camera");
    show({ cameras: [veraCamera] });
    expect((borisScreen.track as FakeTrack).attached).toEqual([]);
  });

  it("the own screen: a local pause only, and a stop", async () => {
    const pause = vi.mocked(HTMLMediaElement.prototype.pause);
    const play = vi.mocked(HTMLMediaElement.prototype.play);
    const toggle = vi.spyOn(screenShare, "toggleScreen").mockResolvedValue(undefined);
    const first = render(<MediaTiles />);
    show({ screenShares: [myScreen] });
    fireEvent.click(within(tileOf("Вы транслируете")).getByRole("button", { name: "Пауза" }));
    expect(within(tileOf("Вы транслируете")).getByText("На паузе (только у вас)")).toBeTruthy();
    expect(pause).toHaveBeenCalled();
    // The pause lives outside the view: a re-drawn view keeps it.
    first.unmount();
    render(<MediaTiles />);
    const own = tileOf("Вы транслируете");
    expect(within(own).getByText("На паузе (только у вас)")).toBeTruthy();
    play.mockClear();
    fireEvent.click(within(own).getByRole("button", { name: "Продолжить" }));
    expect(within(own).queryByText(/На паузе/)).toBeNull();
    expect(play).toHaveBeenCalled();
    fireEvent.click(within(own).getByRole("button", { name: "Остановить показ" }));
    expect(toggle).toHaveBeenCalledWith(false);
  });

  it("the own camera turns off from its tile", () => {
    const toggle = vi.spyOn(screenShare, "toggleCamera").mockResolvedValue(undefined);
    render(<MediaTiles />);
    show({ cameras: [myCamera] });
    const own = tileOf("Вы транслируете");
    expect(within(own).queryByRole("button", { name: "Пауза" })).toBeNull();
    fireEvent.click(within(own).getByRole("button", { name: "Выключить камеру" }));
    expect(toggle).toHaveBeenCalledWith(false);
  });

  it("another person's tile has their volume, 100 until set, shared with the voice bar", () => {
    render(<MediaTiles />);
    show({ screenShares: [borisScreen], cameras: [veraCamera] });
    const slider = within(tileOf("борис")).getByRole("slider", { name: "Громкость участника" });
    expect((slider as HTMLInputElement).value).toBe("100");
    expect(within(tileOf("борис")).getByText("100%")).toBeTruthy();
    fireEvent.change(slider, { target: { value: "35" } });
    expect(voice.store.getState().participantVolumes).toEqual({ "u-b": 35 });
    expect(within(tileOf("борис")).getByText("35%")).toBeTruthy();
    expect(within(tileOf("вера")).getByText("100%")).toBeTruthy();
    expect(within(tileOf("борис")).queryByRole("button", { name: "Остановить показ" })).toBeNull();
  });

  it("a paused publication of someone else dims their tile", () => {
    render(<MediaTiles />);
    show({ cameras: [{ ...veraCamera, paused: true }] });
    expect(within(tileOf("вера")).getByText("На паузе")).toBeTruthy();
  });
});
