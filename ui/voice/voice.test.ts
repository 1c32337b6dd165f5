import { afterEach, describe, expect, it, vi } from "vitest";
import type { Channel } from "../api/records";
import { createClientStore } from "../state/store";
import { MemoryStorage } from "../test/memoryStorage";
import { VoiceSessionManager } from "./manager";
import { fakeRooms, gate, settle, type FakeRoom } from "./room.fixture";
import { createVoice } from "./voice";

const voiceChannel = (id: string, name: string): Channel => ({
  id,
  server_id: "s1",
  name,
  channel_type: "voice",
  position: 0,
  topic: null,
  slowmode_seconds: 0,
  is_nsfw: false,
  allowed_role_id: null,
});

const stops: (() => void)[] = [];
afterEach(() => stops.splice(0).forEach((stop) => stop()));

function setup({
  stored = {},
  webRtc = true,
  prepareRoom,
}: {
  stored?: Record<string, string>;
  webRtc?: boolean;
  prepareRoom?: (room: FakeRoom) => void;
} = {}) {
  const storage = new MemoryStorage({ zelvo_voice_channel_id: "old", ...stored });
  const client = createClientStore({
    persistent: new MemoryStorage(),
    perWindow: new MemoryStorage(),
  });
  client.getState().setSession({ accessToken: "access-1", refreshToken: "refresh-1" });
  client
    .getState()
    .setChannels([
      { ...voiceChannel("t1", "общий"), channel_type: "text" },
      voiceChannel("v1", "Штаб"),
      voiceChannel("v2", "Игровая"),
    ]);
  const rooms = fakeRooms(prepareRoom);
  const token = gate();
  token.open();
  const voiceToken = vi.fn(async (_access: string, channelId: string) => ({
    url: "ws://media",
    token: `token-${channelId}`,
  }));
  const notice = { show: vi.fn(), showTransient: vi.fn() };
  let manager: VoiceSessionManager | null = null;
  const voice = createVoice({
    client,
    api: { voiceToken },
    notice,
    storage,
    createManager: (callbacks) =>
      (manager = new VoiceSessionManager(callbacks, { createRoom: rooms.createRoom })),
    selectChannel: (c) => client.getState().setActiveChannelId(c.id),
    hasWebRtc: () => webRtc,
    keys: window,
  });
  stops.push(voice.start());
  const state = () => voice.store.getState();
  const mic = () => rooms.last()?.localParticipant;
  return { voice, client, storage, rooms, voiceToken, notice, state, mic, manager: () => manager };
}

describe("settings", () => {
  it("starts with the defaults, writes them and forgets the stored channel", () => {
    const { state, storage } = setup();
    expect(state()).toMatchObject({
      voiceVolume: 80,
      voiceInputMode: "vad",
      voiceMuted: false,
      voiceDeafened: false,
      pttKey: "",
      joinedVoiceChannel: null,
    });
    expect(Object.fromEntries(storage.items)).toEqual({
      zelvo_voice_muted: "false",
      zelvo_voice_deafened: "false",
      zelvo_voice_volume: "80",
      zelvo_voice_input_mode: "vad",
    });
  });

  it.each([
    [{ zelvo_voice_volume: "150" }, { voiceVolume: 100 }],
    [{ zelvo_voice_volume: "шум" }, { voiceVolume: 80 }],
    [{ zelvo_voice_volume: "-3" }, { voiceVolume: 0 }],
    [
      { zelvo_voice_input_mode: "ptt", zelvo_ptt_key: "KeyV" },
      { voiceInputMode: "ptt", pttKey: "KeyV" },
    ],
    [{ zelvo_voice_input_mode: "PTT" }, { voiceInputMode: "vad" }],
    [
      { zelvo_voice_muted: "true", zelvo_voice_deafened: "yes" },
      { voiceMuted: true, voiceDeafened: false },
    ],
    [{}, { screenShare: { quality: "auto", fps: 30, audio: true }, autoSensitivity: true }],
    [
      { zelvo_screen_fps: "45", zelvo_screen_quality: "720p" },
      { screenShare: { quality: "720p", fps: 45, audio: true } },
    ],
    [
      { zelvo_screen_fps: "5", zelvo_screen_quality: "4k" },
      { screenShare: { quality: "auto", fps: 15, audio: true } },
    ],
    [
      { zelvo_screen_fps: "120", zelvo_screen_audio: "false" },
      { screenShare: { quality: "auto", fps: 60, audio: false } },
    ],
    [
      { zelvo_screen_fps: "много", zelvo_screen_audio: "нет" },
      { screenShare: { quality: "auto", fps: 30, audio: true } },
    ],
    [{ zelvo_voice_auto_sensitivity: "false" }, { autoSensitivity: false }],
    [
      { zelvo_voice_prefs: '{"echoCancellation":false,"inputDeviceId":7}' },
      { voicePrefs: { noiseSuppression: true, echoCancellation: false, autoGainControl: true } },
    ],
    [
      { zelvo_voice_prefs: "{не json" },
      { voicePrefs: { noiseSuppression: true, echoCancellation: true, autoGainControl: true } },
    ],
  ])("reads %j as %j", (stored, expected) => {
    expect(setup({ stored }).state()).toMatchObject(expected);
  });

  it("writes each change and removes an emptied push-to-talk key", () => {
    const { voice, storage } = setup({ stored: { zelvo_ptt_key: "KeyV" } });
    voice.setVolume(35);
    voice.setInputMode("ptt");
    voice.setPttKey("");
    expect(storage.getItem("zelvo_voice_volume")).toBe("35");
    expect(storage.getItem("zelvo_voice_input_mode")).toBe("ptt");
    expect(storage.getItem("zelvo_ptt_key")).toBeNull();
  });

  it("stores preference, sensitivity and screen-share changes at once", () => {
    const { voice, storage, state } = setup({
      stored: { zelvo_voice_prefs: '{"inputDeviceId":"mic-1"}' },
    });
    voice.setVoicePrefs({ noiseSuppression: false, outputDeviceId: "spk-2" });
    voice.setVoicePrefs({ inputDeviceId: undefined });
    voice.setAutoSensitivity(false);
    voice.setScreenShare({ fps: 60 });
    voice.setScreenShare({ quality: "1080p", audio: false });
    expect(JSON.parse(storage.getItem("zelvo_voice_prefs") ?? "")).toEqual({
      noiseSuppression: false,
      echoCancellation: true,
      autoGainControl: true,
      outputDeviceId: "spk-2",
    });
    expect(storage.getItem("zelvo_voice_auto_sensitivity")).toBe("false");
    expect(storage.getItem("zelvo_screen_fps")).toBe("60");
    expect(storage.getItem("zelvo_screen_quality")).toBe("1080p");
    expect(storage.getItem("zelvo_screen_audio")).toBe("false");
    expect(state().screenShare).toEqual({ quality: "1080p", fps: 60, audio: false });
  });

  it("a chosen device reaches a call at once; the default again drops it at the next join", async () => {
    const { voice, manager } = setup();
    await voice.join("v1");
    voice.setVoicePrefs({ inputDeviceId: "mic-9" });
    await settle();
    expect(manager()?.prefs.inputDeviceId).toBe("mic-9");
    voice.setVoicePrefs({ inputDeviceId: undefined });
    await voice.leave();
    await voice.join("v2");
    expect(manager()?.prefs.inputDeviceId).toBeUndefined();
  });
});

describe("joining", () => {
  it("opens the chat, says so, connects with the stored settings and reports the call", async () => {
    const { voice, client, state, voiceToken, notice, rooms, mic } = setup({
      stored: { zelvo_voice_volume: "40", zelvo_voice_deafened: "true" },
    });
    const joining = voice.join("v1");
    expect(client.getState().activeChannelId).toBe("v1");
    expect(state()).toMatchObject({ connecting: true, joinedVoiceChannel: "v1" });
    expect(notice.showTransient).toHaveBeenCalledWith(
      "Подключаюсь к голосовому каналу: Штаб…",
      15_000,
    );
    await joining;
    await settle();
    expect(voiceToken).toHaveBeenCalledWith("access-1", "v1");
    expect(rooms.last().connectedTo).toEqual(["ws://media", "token-v1"]);
    // Deafened: no microphone at connect, and the sound is off.
    expect(mic().micCalls[0]).toBe(false);
    expect(state()).toMatchObject({ connecting: false, joinedVoiceChannel: "v1" });
    expect(notice.showTransient).toHaveBeenLastCalledWith(
      "Вы подключились к голосовому каналу: Штаб",
    );
    rooms.last().join("u2");
    expect([...voice.store.getState().voiceState.participants].length).toBe(2);
    expect(rooms.last().remoteParticipants.get("u2")!.volumes).toEqual([0.4]);
  });

  it.each([
    ["a text channel", "t1", true, "Выберите голосовой канал"],
    ["an unknown channel", "nope", true, "Выберите голосовой канал"],
    [
      "no WebRTC",
      "v1",
      false,
      "Голосовая связь недоступна: в этом окружении нет поддержки WebRTC.",
    ],
  ])("refuses %s", async (_, id, webRtc, text) => {
    const { voice, notice, state, voiceToken } = setup({ webRtc });
    await voice.join(id);
    expect(notice.show).toHaveBeenCalledWith(text);
    expect(voiceToken).not.toHaveBeenCalled();
    expect(state().joinedVoiceChannel).toBeNull();
  });

  it.each([
    ["the token request", "Голосовой сервер не настроен", null],
    [
      "the connection",
      "could not establish signal connection",
      "could not establish signal connection",
    ],
  ])("a failing %s shows the error and leaves no call", async (_, message, connectFailure) => {
    const { voice, voiceToken, notice, state, rooms } = setup({
      prepareRoom: (room) => (room.connectFailure = connectFailure),
    });
    if (!connectFailure) voiceToken.mockRejectedValueOnce(new Error(message));
    await voice.join("v1");
    expect(notice.show).toHaveBeenCalledWith("Не удалось подключиться к голосу: " + message);
    expect(state()).toMatchObject({ joinedVoiceChannel: null, connecting: false });
    if (connectFailure) expect(rooms.last().disconnects).toBe(1);
  });

  it("does nothing signed out, and drops a second join while one runs", async () => {
    const signedOut = setup();
    signedOut.client.getState().setSession(null);
    await signedOut.voice.join("v1");
    expect(signedOut.state().joinedVoiceChannel).toBeNull();

    const { voice, voiceToken } = setup();
    const first = voice.join("v1");
    await voice.join("v2");
    await first;
    expect(voiceToken.mock.calls.map((c) => c[1])).toEqual(["v1"]);
  });

  it("joining another channel moves the call without a leave and keeps mute", async () => {
    const { voice, rooms, state } = setup();
    await voice.join("v1");
    voice.setMuted(true);
    await voice.join("v2");
    expect(rooms.made[0].disconnects).toBe(1);
    expect(rooms.last().connectedTo?.[1]).toBe("token-v2");
    expect(rooms.last().localParticipant.micCalls[0]).toBe(false);
    expect(state()).toMatchObject({ joinedVoiceChannel: "v2", voiceMuted: true });
  });
});

describe("leaving", () => {
  it("ends the call, clears mute and deafen and says which channel was left", async () => {
    const { voice, state, notice, rooms } = setup();
    await voice.join("v1");
    voice.setDeafened(true);
    await voice.leave();
    expect(rooms.last().disconnects).toBe(1);
    expect(state()).toMatchObject({
      joinedVoiceChannel: null,
      voiceMuted: false,
      voiceDeafened: false,
    });
    expect(state().voiceState.participants).toEqual([]);
    expect(notice.showTransient).toHaveBeenLastCalledWith("Вы вышли из голосового канала: Штаб");
  });

  it.each([
    ["while the token is requested", "token"],
    ["while the media server is reached", "connect"],
  ])("a leave %s cancels the join: no hidden call, no error", async (_, stage) => {
    const held = gate();
    const { voice, voiceToken, state, notice, rooms } = setup({
      prepareRoom: (room) => {
        if (stage === "connect") room.connectGate = held.promise;
      },
    });
    if (stage === "token")
      voiceToken.mockImplementationOnce(async () => {
        await held.promise;
        return { url: "ws://media", token: "late" };
      });
    const joining = voice.join("v1");
    await settle();
    await voice.leave();
    held.open();
    await joining;
    await settle();
    expect(state()).toMatchObject({ joinedVoiceChannel: null, connecting: false });
    const room = rooms.last();
    if (stage === "token") expect(room).toBeUndefined();
    else expect(room.localParticipant.micCalls).toEqual([]);
    expect(notice.show).not.toHaveBeenCalled();
    expect(notice.showTransient).not.toHaveBeenCalledWith(
      expect.stringContaining("Вы подключились"),
    );
  });

  it("closing the window ends the call, clears mute and deafen and forgets the channel", async () => {
    const { voice, state, storage, rooms } = setup();
    await voice.join("v1");
    voice.setDeafened(true);
    storage.setItem("zelvo_voice_channel_id", "v1");
    voice.endForWindowClosing();
    await settle();
    expect(rooms.last().disconnects).toBe(1);
    expect(state()).toMatchObject({
      joinedVoiceChannel: null,
      voiceMuted: false,
      voiceDeafened: false,
    });
    expect(storage.getItem("zelvo_voice_channel_id")).toBeNull();
    expect(storage.getItem("zelvo_voice_deafened")).toBe("false");
  });

  it("unloading the page disconnects but keeps mute and deafen for the next join", async () => {
    const { voice, storage, rooms } = setup();
    await voice.join("v1");
    voice.setDeafened(true);
    voice.endForUnload();
    await settle();
    expect(rooms.last().disconnects).toBe(1);
    expect(storage.getItem("zelvo_voice_deafened")).toBe("true");
    expect(storage.getItem("zelvo_voice_muted")).toBe("true");
  });
});

describe("mute and deafen", () => {
  it("deafen while unmuted, then undeafen: still muted, microphone off", async () => {
    const { voice, state, mic } = setup();
    await voice.join("v1");
    await settle();
    voice.setDeafened(true);
    voice.setDeafened(false);
    await settle();
    expect(state()).toMatchObject({ voiceMuted: true, voiceDeafened: false });
    expect(mic().isMicrophoneEnabled).toBe(false);
    voice.setMuted(false);
    await settle();
    expect(mic().isMicrophoneEnabled).toBe(true);
  });
});

const key = (
  type: "keydown" | "keyup",
  code: string,
  target: EventTarget = window,
  repeat = false,
) => target.dispatchEvent(new KeyboardEvent(type, { code, repeat, bubbles: true }));

describe("push-to-talk", () => {
  it("joins silent, and without a key stays silent until one is assigned", async () => {
    const { voice, mic } = setup({ stored: { zelvo_voice_input_mode: "ptt" } });
    await voice.join("v1");
    await settle();
    expect(mic().isMicrophoneEnabled).toBe(false);
    key("keydown", "KeyV");
    await settle();
    expect(mic().isMicrophoneEnabled).toBe(false);

    voice.setPttKey("KeyV");
    key("keydown", "KeyV");
    await settle();
    expect(mic().isMicrophoneEnabled).toBe(true);
    key("keyup", "KeyV");
    await settle();
    expect(mic().isMicrophoneEnabled).toBe(false);
  });

  it("does not open while typing, ignores repeats, and closes on release anywhere", async () => {
    const { voice, mic } = setup({
      stored: { zelvo_voice_input_mode: "ptt", zelvo_ptt_key: "Space" },
    });
    await voice.join("v1");
    await settle();
    const box = document.createElement("textarea");
    const editable = document.createElement("div");
    editable.contentEditable = "true";
    document.body.append(box, editable);
    key("keydown", "Space", box);
    await settle();
    expect(mic().micCalls.filter(Boolean)).toEqual([]);

    key("keydown", "Space");
    key("keydown", "Space", window, true);
    await settle();
    expect(mic().micCalls.filter(Boolean)).toEqual([true]);
    key("keyup", "Space", box);
    await settle();
    expect(mic().isMicrophoneEnabled).toBe(false);
    box.remove();
    editable.remove();
  });

  it("back to voice activity removes the listener and follows the mute switch", async () => {
    const { voice, mic } = setup({
      stored: { zelvo_voice_input_mode: "ptt", zelvo_ptt_key: "KeyV" },
    });
    await voice.join("v1");
    voice.setInputMode("vad");
    await settle();
    expect(mic().isMicrophoneEnabled).toBe(true);
    voice.setMuted(true);
    key("keydown", "KeyV");
    await settle();
    expect(mic().isMicrophoneEnabled).toBe(false);
  });
});
