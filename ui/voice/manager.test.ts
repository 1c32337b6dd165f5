import { describe, expect, it, vi } from "vitest";
import { VoiceSessionManager } from "./manager";
import { fakeRooms, FakeTrack, gate, settle, type FakeRoom } from "./room.fixture";
import type { VoiceState } from "./types";

function setup(getDisplayMedia = vi.fn(), prepare?: (room: FakeRoom) => void) {
  const rooms = fakeRooms(prepare);
  const states: VoiceState[] = [];
  const errors: string[] = [];
  const manager = new VoiceSessionManager(
    { onState: (s) => states.push(s), onError: (t) => errors.push(t) },
    { createRoom: rooms.createRoom, document, getDisplayMedia },
  );
  const last = () => states[states.length - 1];
  return { rooms, states, errors, manager, last };
}

async function joined(micOn = true) {
  const context = setup();
  await context.manager.connect("ws://media", "token-a", micOn);
  await settle();
  return { ...context, room: context.rooms.last() as FakeRoom };
}

describe("connect", () => {
  it("makes the room from the preferences and connects with the address and token", async () => {
    const { manager, rooms } = setup();
    await manager.applyPrefs({ inputDeviceId: "mic-2", noiseSuppression: false });
    await manager.connect("ws://media", "token-a");
    expect(rooms.last().options).toEqual({
      adaptiveStream: true,
      dynacast: true,
      audioCaptureDefaults: {
        deviceId: "mic-2",
        noiseSuppression: false,
        echoCancellation: true,
        autoGainControl: true,
      },
    });
    expect(rooms.last().connectedTo).toEqual(["ws://media", "token-a"]);
  });

  it("finishes before the microphone is live and reports a failed microphone as text", async () => {
    const mic = gate();
    const { manager, rooms, errors, last } = setup(undefined, (room) => {
      room.localParticipant.micGate = mic.promise;
      room.localParticipant.micFailure = "NotReadableError: device busy";
    });
    await manager.connect("ws://media", "t");
    const room = rooms.last();
    expect(last().connected).toBe(true);
    expect(room.localParticipant.micCalls).toEqual([true]);
    expect(errors).toEqual([]);
    mic.open();
    await settle();
    expect(errors).toEqual(["Не удалось включить микрофон: NotReadableError: device busy"]);
    // The call goes on without the microphone.
    expect(manager.room).toBe(room);
  });

  it("keeps a room whose connection failed for the caller's disconnect", async () => {
    const { manager, rooms, last } = setup(undefined, (room) => {
      room.connectFailure = "could not establish signal connection";
    });
    await expect(manager.connect("ws://media", "bad")).rejects.toThrow(
      "could not establish signal connection",
    );
    expect(manager.room).toBe(rooms.last());
    await manager.disconnect();
    expect(manager.room).toBeNull();
    expect(last()).toEqual({ connected: false, participants: [], screenShares: [], cameras: [] });
  });

  it("leaves the old room completely before entering the next", async () => {
    const { manager, room, rooms, last } = await joined();
    const remote = room.join("u2", "Борис");
    await manager.setDeafened(true);
    const element = manager.audioEls.get("u2:mic-u2")!;
    expect(document.body.contains(element)).toBe(true);

    await manager.connect("ws://media", "token-b");
    expect(room.disconnects).toBe(1);
    expect(rooms.made).toHaveLength(2);
    expect(document.body.contains(element)).toBe(false);
    expect(manager.audioEls.size).toBe(0);
    expect(manager.deafened).toBe(false);
    // Late events of the old room change nothing of the new one.
    room.join("u3");
    expect(manager.audioEls.size).toBe(0);
    expect(last().participants.map((p) => p.identity)).toEqual(["me"]);
    expect(remote.volumes).toEqual([1]);
  });

  it("opens no microphone in a room that was left while it connected", async () => {
    const connected = gate();
    const { manager, rooms } = setup(undefined, (room) => (room.connectGate = connected.promise));
    const connecting = manager.connect("ws://media", "t");
    await settle();
    await manager.disconnect();
    connected.open();
    await connecting;
    await settle();
    expect(rooms.last().localParticipant.micCalls).toEqual([]);
    expect(manager.room).toBeNull();
  });
});

describe("playback", () => {
  it("plays each remote audio track in a hidden element keyed by identity and track", async () => {
    const { manager, room, last } = await joined();
    const remote = room.join("u2", "Борис");
    const element = manager.audioEls.get("u2:mic-u2")!;
    expect(element.hidden).toBe(true);
    expect(element.autoplay).toBe(true);
    expect(element.muted).toBe(false);
    expect(last().participants.map((p) => [p.name, p.isLocal])).toEqual([
      ["me", true],
      ["Борис", false],
    ]);

    const track = remote.publications.get("microphone")!.track as FakeTrack;
    room.fire("trackUnsubscribed", track, remote.publications.get("microphone"), remote);
    expect(manager.audioEls.size).toBe(0);
    expect(track.attached).toEqual([]);
    expect(document.body.contains(element)).toBe(false);
  });

  it("drops all playback when the room disconnects by itself, and does not rejoin", async () => {
    const { manager, room, last, rooms } = await joined();
    room.join("u2");
    room.state = "disconnected";
    room.fire("disconnected");
    expect(manager.audioEls.size).toBe(0);
    expect(last().connected).toBe(false);
    expect(manager.room).toBe(room);
    expect(rooms.made).toHaveLength(1);
  });

  it.each([
    ["deafened before someone joins: their sound starts muted", true],
    ["not deafened: their sound plays", false],
  ])("%s", async (_, deafened) => {
    const { manager, room } = await joined();
    await manager.setDeafened(deafened);
    room.join("late");
    expect(manager.audioEls.get("late:mic-late")!.muted).toBe(deafened);
  });

  it("undeafening restores the sound but leaves the microphone off", async () => {
    const { manager, room } = await joined();
    room.join("u2");
    await manager.setDeafened(true);
    await manager.setDeafened(false);
    expect(manager.audioEls.get("u2:mic-u2")!.muted).toBe(false);
    expect(room.localParticipant.micCalls).toEqual([true, false]);
    expect(room.localParticipant.isMicrophoneEnabled).toBe(false);
  });
});

describe("volumes", () => {
  it.each([
    [1.5, 1],
    [-0.2, 0],
    [0.35, 0.35],
    [Number.NaN, 0],
  ])("setVolume(%s) gives %s", async (input, stored) => {
    const { manager, room } = await joined();
    const remote = room.join("u2");
    manager.setVolume(input);
    expect(manager.globalVolume).toBe(stored);
    expect(remote.volumes.at(-1)).toBe(stored);
  });

  it("an own volume replaces the global one and outlives the room", async () => {
    const { manager, room, last } = await joined();
    const anna = room.join("anna");
    const boris = room.join("boris");
    manager.setParticipantVolume("anna", 0.3);
    manager.setVolume(0.6);
    expect(anna.volumes.at(-1)).toBe(0.3);
    expect(boris.volumes.at(-1)).toBe(0.6);
    manager.emitState();
    expect(last().participants.map((p) => p.volume)).toEqual([1, 0.3, 0.6]);

    await manager.connect("ws://media", "again");
    const again = manager.room as FakeRoom;
    expect(again.join("anna").volumes).toEqual([0.3]);
  });

  it("keeps deafen and participant volumes without a room", async () => {
    const { manager, last } = setup();
    await manager.setDeafened(true);
    manager.setParticipantVolume("x", 2);
    await manager.setMicEnabled(true);
    expect(manager.deafened).toBe(true);
    expect(manager.participantVolumes.get("x")).toBe(1);
    expect(last().connected).toBe(false);
  });
});

describe("snapshot", () => {
  it("describes microphones, cameras and screens as each side sees them", async () => {
    const { manager, room, last } = await joined();
    const remote = room.join("u2", "", false);
    remote.publications.set("microphone", { isMuted: true });
    remote.publications.set("camera", { isMuted: true, track: new FakeTrack("video", "cam") });
    remote.publications.set("screen_share", {
      isMuted: false,
      track: new FakeTrack("video", "scr"),
    });
    room.localParticipant.publications.set("camera", {
      isMuted: true,
      track: new FakeTrack("video", "own-cam"),
    });
    manager.emitState();
    const [me, other] = last().participants;
    expect(me).toMatchObject({ isLocal: true, micEnabled: true, cameraEnabled: false, volume: 1 });
    expect(other).toMatchObject({
      name: "u2",
      micEnabled: false,
      cameraEnabled: false,
      isScreenSharing: true,
    });
    // A muted remote video disappears; the own muted camera stays, paused.
    expect(last().cameras.map((t) => [t.identity, t.paused])).toEqual([["me", true]]);
    expect(last().screenShares.map((t) => t.identity)).toEqual(["u2"]);
  });
});

describe("devices", () => {
  it("switches a live room to a newly chosen device only", async () => {
    const { manager, room } = await joined();
    await manager.applyPrefs({ inputDeviceId: "mic-2", outputDeviceId: "spk-2" });
    await manager.applyPrefs({ inputDeviceId: "mic-2", outputDeviceId: undefined });
    await manager.applyPrefs({ echoCancellation: false });
    expect(room.switched).toEqual([
      ["audioinput", "mic-2"],
      ["audiooutput", "spk-2"],
    ]);
    expect(manager.prefs.echoCancellation).toBe(false);
  });

  it("plays a new call through the stored speaker", async () => {
    const { manager, rooms } = setup();
    await manager.applyPrefs({ outputDeviceId: "spk-2" });
    await manager.connect("ws://media", "t");
    expect(rooms.last().switched).toEqual([["audiooutput", "spk-2"]]);
  });
});

function fakeStream(withVideo = true, withAudio = false) {
  const track = (kind: string) => {
    const listeners: Record<string, () => void> = {};
    return {
      kind,
      contentHint: "",
      stopped: false,
      stop() {
        this.stopped = true;
      },
      addEventListener: (name: string, fn: () => void) => (listeners[name] = fn),
      end: () => listeners.ended?.(),
    };
  };
  const video = withVideo ? [track("video")] : [];
  const audio = withAudio ? [track("audio")] : [];
  return {
    video,
    audio,
    stream: {
      getVideoTracks: () => video,
      getAudioTracks: () => audio,
      getTracks: () => [...video, ...audio],
    } as unknown as MediaStream,
  };
}

describe("screen share", () => {
  it.each([
    [
      { quality: "auto", fps: 60, audio: true },
      undefined,
      { video: { frameRate: { ideal: 60 } }, audio: true, systemAudio: "include" },
      "motion",
    ],
    [
      { quality: "1080p", fps: 15, audio: false },
      { kind: "screen" },
      {
        video: { width: { ideal: 1920 }, height: { ideal: 1080 }, frameRate: { ideal: 15 } },
        audio: false,
        systemAudio: "exclude",
      },
      "detail",
    ],
    [
      { quality: "480p", fps: 30, audio: false },
      { kind: "window", windowId: "w1" },
      {
        video: { width: { ideal: 854 }, height: { ideal: 480 }, frameRate: { ideal: 30 } },
        monitorTypeSurfaces: "exclude",
      },
      "motion",
    ],
  ] as const)("%j to %j asks for %j", async (options, target, request, hint) => {
    const { stream, video } = fakeStream(true, true);
    const capture = vi.fn().mockResolvedValue(stream);
    const { manager, rooms } = setup(capture);
    await manager.connect("ws://media", "t");
    await manager.startScreenShare(options, target);
    expect(capture.mock.calls[0][0]).toMatchObject({ ...request, selfBrowserSurface: "exclude" });
    if (target?.kind !== "window")
      expect(capture.mock.calls[0][0]).not.toHaveProperty("monitorTypeSurfaces");
    expect(video[0].contentHint).toBe(hint);
    expect(rooms.last().localParticipant.published.map((p) => [p.source, p.name])).toEqual([
      ["screen_share", "screen"],
      ["screen_share_audio", "screen-audio"],
    ]);
  });

  it("withdraws the share when the capture ends from outside", async () => {
    const { stream, video } = fakeStream();
    const { manager, last } = setup(vi.fn().mockResolvedValue(stream));
    await manager.connect("ws://media", "t");
    await manager.startScreenShare({ quality: "auto", fps: 30, audio: false });
    expect(last().screenShares).toHaveLength(1);
    video[0].end();
    await settle();
    expect(last().screenShares).toHaveLength(0);
  });

  it.each([
    ["NotAllowedError: Permission denied by user", null],
    ["AbortError: the picker was closed", null],
    ["Could not start video source", "Стрим экрана не удался: Could not start video source"],
  ])("a capture failing with %j shows %j", async (message, shown) => {
    const { manager, errors } = setup(vi.fn().mockRejectedValue(new Error(message)));
    await manager.connect("ws://media", "t");
    await manager.startScreenShare({ quality: "auto", fps: 30, audio: false });
    expect(errors).toEqual(shown ? [shown] : []);
  });

  it("a capture without video fails, and a failed publish stops what was captured", async () => {
    const empty = fakeStream(false, true);
    const full = fakeStream(true, true);
    const capture = vi.fn().mockResolvedValueOnce(empty.stream).mockResolvedValueOnce(full.stream);
    const { manager, errors, rooms } = setup(capture);
    await manager.connect("ws://media", "t");
    await manager.startScreenShare({ quality: "auto", fps: 30, audio: true });
    expect(errors).toEqual(["Стрим экрана не удался: источник не вернул видео"]);
    expect(empty.audio[0].stopped).toBe(true);

    rooms.last().localParticipant.publishFailure = "publishing rejected";
    await manager.startScreenShare({ quality: "auto", fps: 30, audio: true });
    expect(errors[1]).toBe("Стрим экрана не удался: publishing rejected");
    expect([full.video[0].stopped, full.audio[0].stopped]).toEqual([true, true]);
  });

  it("turning the camera off withdraws it, so it reads as off and turns on again", async () => {
    const { manager, rooms, last } = setup();
    await manager.connect("ws://media", "t");
    const local = rooms.last().localParticipant;
    await manager.setCameraEnabled(true);
    expect(last().cameras.map((t) => [t.identity, t.paused])).toEqual([["me", false]]);
    await manager.setCameraEnabled(false);
    expect(last().cameras).toEqual([]);
    expect(last().participants[0].cameraEnabled).toBe(false);
    expect(local.unpublished).toHaveLength(1);
    await manager.setCameraEnabled(true);
    expect(last().cameras.map((t) => [t.identity, t.paused])).toEqual([["me", false]]);
    expect(local.cameraCalls).toEqual([true, true]);
  });

  it.each([
    ["NotAllowedError: Permission denied", []],
    ["Could not start video source", ["Камера не включилась: Could not start video source"]],
  ])("a camera failing with %j shows %j", async (message, shown) => {
    const { manager, errors, rooms } = setup();
    await manager.connect("ws://media", "t");
    rooms.last().localParticipant.cameraFailure = message;
    await manager.setCameraEnabled(true);
    expect(errors).toEqual(shown);
  });
});
