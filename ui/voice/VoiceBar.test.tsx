import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { Channel } from "../api/records";
import { clientStore } from "../state/store";
import { voice } from "./session";
import type { VoiceParticipant } from "./types";
import { VoiceBar } from "./VoiceBar";
import { VoicePeople, VoiceStatusLine } from "./VoiceControls";

const channel: Channel = {
  id: "v1",
  server_id: "s1",
  name: "Штаб",
  channel_type: "voice",
  position: 0,
  topic: null,
  slowmode_seconds: 0,
  is_nsfw: false,
  allowed_role_id: null,
};

const person = (over: Partial<VoiceParticipant>): VoiceParticipant => ({
  identity: "u1",
  name: "анна",
  isLocal: true,
  isSpeaking: false,
  micEnabled: true,
  isScreenSharing: false,
  cameraEnabled: false,
  volume: 1,
  ...over,
});

function inCall(muted = false, deafened = false) {
  clientStore.getState().setChannels([channel]);
  voice.store.setState({
    joinedVoiceChannel: "v1",
    voiceMuted: muted,
    voiceDeafened: deafened,
    participantVolumes: {},
    voiceState: {
      connected: true,
      participants: [
        person({}),
        person({ identity: "u2", name: "борис", isLocal: false, micEnabled: false, volume: 0.8 }),
        person({
          identity: "u3",
          name: "вера",
          isLocal: false,
          isSpeaking: true,
          cameraEnabled: true,
        }),
      ],
      screenShares: [],
      cameras: [],
    },
  });
}

afterEach(() => {
  voice.store.setState({ joinedVoiceChannel: null });
  clientStore.getState().setChannels([]);
});

describe("voice bar", () => {
  it.each([
    [false, false, "Подключено"],
    [true, false, "Микрофон выключен"],
    [true, true, "Звук отключен"],
  ])("muted %s, deafened %s reads %j", (muted, deafened, line) => {
    inCall(muted, deafened);
    render(<VoiceBar />);
    const bar = screen.getByRole("region", { name: "Голосовой штаб" });
    expect(within(bar).getByText(line)).toBeTruthy();
    expect(
      within(bar).getByRole("button", { name: muted ? "Включить микрофон" : "Выключить микрофон" }),
    ).toBeTruthy();
  });

  it("lists the people with their marks and a volume for each other person", () => {
    inCall(true);
    render(<VoiceBar />);
    const rows = within(screen.getByRole("list", { name: "Участники голоса" })).getAllByRole(
      "listitem",
    );
    expect(rows.map((r) => r.textContent)).toEqual(["анна (вы)", "борис", "вера"]);
    // The own row follows the mute switch; others their published microphone.
    expect(within(rows[0]).queryByLabelText("Микрофон выключен")).toBeTruthy();
    expect(within(rows[1]).queryByLabelText("Микрофон выключен")).toBeTruthy();
    expect(within(rows[2]).queryByLabelText("Микрофон выключен")).toBeNull();
    expect(within(rows[2]).queryByLabelText("Камера включена")).toBeTruthy();
    expect(within(rows[0]).queryByRole("button", { name: "Громкость участника" })).toBeNull();

    fireEvent.click(within(rows[1]).getByRole("button", { name: "Громкость участника" }));
    expect(screen.getByRole("slider", { name: "Громкость 80%" })).toBeTruthy();
    fireEvent.click(within(rows[2]).getByRole("button", { name: "Громкость участника" }));
    expect(screen.queryByRole("slider", { name: "Громкость 80%" })).toBeNull();
    expect(screen.getByRole("slider", { name: "Громкость 100%" })).toBeTruthy();
  });

  it("is absent while another server's channels are shown, and comes back with them", () => {
    inCall();
    render(
      <>
        <VoiceBar />
        <VoiceStatusLine />
      </>,
    );
    expect(screen.getByRole("status").textContent).toBe("В голосе — Штаб");
    act(() => clientStore.getState().setChannels([{ ...channel, id: "other" }]));
    expect(screen.queryByRole("region", { name: "Голосовой штаб" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Отключиться" })).toBeNull();
    act(() => clientStore.getState().setChannels([channel]));
    expect(screen.getByRole("region", { name: "Голосовой штаб" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Отключиться" })).toBeTruthy();
  });

  it("captures the push-to-talk key, and Escape keeps the old one", () => {
    inCall();
    voice.store.setState({ voiceInputMode: "ptt", pttKey: "KeyV" });
    render(<VoiceBar />);
    const button = () => screen.getByTitle("Нажмите, затем нажмите нужную клавишу");
    expect(button().textContent).toBe("V");
    fireEvent.click(button());
    expect(button().textContent).toBe("Нажмите клавишу…");
    act(() => {
      fireEvent.keyDown(window, { code: "Escape" });
    });
    expect(button().textContent).toBe("V");
    fireEvent.click(button());
    act(() => {
      fireEvent.keyDown(window, { code: "ShiftRight" });
    });
    expect(button().textContent).toBe("Shift");
    expect(voice.store.getState().pttKey).toBe("ShiftRight");
    voice.store.setState({ voiceInputMode: "vad", pttKey: "" });
  });
});

describe("people under the channel row", () => {
  it("shows initials, the speaking ring and the own mark only for the joined channel", () => {
    inCall();
    const { rerender } = render(<VoicePeople channel={channel} />);
    const rows = screen.getAllByRole("listitem");
    expect(rows.map((r) => r.textContent)).toEqual(["Аанна (вы)", "Бборис", "Ввера"]);
    expect(rows[2].querySelector("[data-speaking='true']")).toBeTruthy();
    expect(rows[0].querySelector("[data-speaking='true']")).toBeNull();
    rerender(<VoicePeople channel={{ ...channel, id: "v2" }} />);
    expect(screen.queryAllByRole("listitem")).toEqual([]);
  });
});

describe("showing and hiding the streams", () => {
  const sharing = () => {
    inCall();
    const { participants } = voice.store.getState().voiceState;
    voice.store.setState({
      voiceState: {
        ...voice.store.getState().voiceState,
        participants: participants.map((p) =>
          p.identity === "u2" ? { ...p, isScreenSharing: true } : p,
        ),
      },
    });
  };
  afterEach(() => clientStore.getState().setVoiceFocusOpen(false));

  it("the screen button beside a sharer and the green button flip one switch together", () => {
    sharing();
    render(
      <>
        <VoicePeople channel={channel} />
        <VoiceStatusLine />
      </>,
    );
    const [, boris, vera] = screen.getAllByRole("listitem");
    expect(within(vera).queryByRole("button", { name: "Трансляция экрана" })).toBeNull();
    const small = within(boris).getByRole("button", { name: "Трансляция экрана" });
    expect(small.getAttribute("title")).toBe("Скрыть трансляцию");
    expect(small.getAttribute("aria-pressed")).toBe("true");

    fireEvent.click(small);
    expect(clientStore.getState().voiceFocusOpen).toBe(true);
    expect(small.getAttribute("title")).toBe("Показать трансляцию");
    expect(small.getAttribute("aria-pressed")).toBe("false");
    fireEvent.click(screen.getByRole("button", { name: "Показать трансляцию" }));
    expect(clientStore.getState().voiceFocusOpen).toBe(false);
    expect(screen.getByRole("button", { name: "Скрыть трансляцию" })).toBeTruthy();
  });

  it("the green button is there only while someone shares", () => {
    inCall();
    render(<VoiceStatusLine />);
    expect(screen.queryByRole("button", { name: "Скрыть трансляцию" })).toBeNull();
    act(() => sharing());
    expect(screen.getByRole("button", { name: "Скрыть трансляцию" })).toBeTruthy();
  });
});
