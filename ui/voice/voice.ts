/**
 * Being in a voice channel: joining and leaving, mute, deafen, the volumes, the input
 * modes, and ending the call when the window closes or the page goes. The state lives
 * here, outside the components, so navigation, a token renewal or a zone change never
 * drops a call.
 */
import type { Api } from "../api/endpoints";
import type { Channel } from "../api/records";
import { failureText } from "../api/request";
import type { NoticeLine } from "../state/notice";
import { createLocalStore, type LocalStore } from "../state/localStore";
import {
  readFlag,
  readVoicePrefs,
  writeFlag,
  writeVoicePrefs,
  type VoicePrefs,
} from "../state/settings";
import { KEYS } from "../state/keys";
import type { SettingsStorage } from "../state/storage";
import type { ClientState } from "../state/store";
import type { VoiceSessionManager } from "./manager";
import { followPushToTalk, type KeySource } from "./pushToTalk";
import {
  forgetJoinedChannel,
  readVoiceSettings,
  writeVoiceSettings,
  type InputMode,
  type StoredVoiceSettings,
} from "./settings";
import { readScreenShareOptions, writeScreenShareOptions } from "./screenSettings";
import { IDLE_VOICE_STATE, type ScreenShareOptions, type VoiceState } from "./types";

export interface VoiceFields extends StoredVoiceSettings {
  /** The channel the user is in (or joining), or none. */
  joinedVoiceChannel: string | null;
  /** A join is under way. */
  connecting: boolean;
  /** The manager's last snapshot. */
  voiceState: VoiceState;
  /** Percent, 0–100, per identity; not kept across restarts. */
  participantVolumes: Record<string, number>;
  /** Microphone processing and devices, as the next connection (and device switches) use them. */
  voicePrefs: VoicePrefs;
  /** The input-sensitivity switch: stored and shown, nothing else reads it. */
  autoSensitivity: boolean;
  /** What the next screen share asks for. */
  screenShare: ScreenShareOptions;
}

/** The manager operations the participation uses. */
export type VoiceManager = Pick<
  VoiceSessionManager,
  | "applyPrefs"
  | "connect"
  | "disconnect"
  | "setMicEnabled"
  | "setDeafened"
  | "setVolume"
  | "setParticipantVolume"
>;

export interface VoiceDeps {
  client: LocalStore<ClientState>;
  api: Pick<Api, "voiceToken">;
  notice: Pick<NoticeLine, "show" | "showTransient">;
  storage: SettingsStorage;
  /** Makes the manager on the first join, with the two callbacks it reports through. */
  createManager: (callbacks: {
    onState: (state: VoiceState) => void;
    onError: (text: string) => void;
  }) => VoiceManager;
  /** Opens a channel's text chat. */
  selectChannel: (channel: Channel) => void;
  /** Whether the environment can make WebRTC peer connections. */
  hasWebRtc: () => boolean;
  /** The main window's keys, for push-to-talk. */
  keys: KeySource;
}

const JOIN_NOTICE_MS = 15_000;

export function createVoice(deps: VoiceDeps) {
  const { client, api, notice, storage } = deps;
  const store: LocalStore<VoiceFields> = createLocalStore<VoiceFields>({
    ...readVoiceSettings(storage),
    joinedVoiceChannel: null,
    connecting: false,
    voiceState: IDLE_VOICE_STATE,
    participantVolumes: {},
    voicePrefs: readVoicePrefs(storage),
    autoSensitivity: readFlag(KEYS.voiceAutoSensitivity, true, storage),
    screenShare: readScreenShareOptions(storage),
  });
  const state = () => store.getState();
  let manager: VoiceManager | null = null;
  // Each join and each ending of the call takes a new number; a join whose number is no
  // longer the latest was cancelled and must leave nothing behind.
  let attempt = 0;

  const getManager = (): VoiceManager =>
    (manager ??= deps.createManager({
      onState: (voiceState) => store.setState({ voiceState }),
      onError: (text) => notice.show(text),
    }));

  const voiceChannel = (id: string) =>
    client.getState().channels.find((c) => c.id === id && c.channel_type === "voice");

  /** Joins `channelId` (the active channel by default); a second join while one runs is dropped. */
  async function join(channelId = client.getState().activeChannelId ?? ""): Promise<void> {
    if (!client.getState().session || state().connecting) return;
    const channel = voiceChannel(channelId);
    if (!channel) {
      notice.show("Выберите голосовой канал");
      return;
    }
    deps.selectChannel(channel);
    if (!deps.hasWebRtc()) {
      notice.show("Голосовая связь недоступна: в этом окружении нет поддержки WebRTC.");
      return;
    }
    const mine = ++attempt;
    const current = () => attempt === mine;
    store.setState({ connecting: true, joinedVoiceChannel: channel.id });
    notice.showTransient(`Подключаюсь к голосовому каналу: ${channel.name}…`, JOIN_NOTICE_MS);
    try {
      const token = client.getState().session?.accessToken ?? "";
      const grant = await api.voiceToken(token, channel.id);
      if (!current()) return;
      const media = getManager();
      // Absent ids mean the system default: they must replace a device chosen earlier.
      await media.applyPrefs({
        inputDeviceId: undefined,
        outputDeviceId: undefined,
        ...state().voicePrefs,
      });
      const { voiceMuted, voiceDeafened, voiceInputMode } = state();
      // Push-to-talk starts silent: the microphone opens only while the key is held.
      const micOn = voiceInputMode === "vad" && !voiceMuted && !voiceDeafened;
      await media.connect(grant.url, grant.token, micOn);
      if (!current()) return;
      if (state().voiceDeafened) await media.setDeafened(true);
      media.setVolume(state().voiceVolume / 100);
      if (!current()) return;
      notice.showTransient(`Вы подключились к голосовому каналу: ${channel.name}`);
    } catch (failure) {
      // A leave during the join already ended everything; its failure is no news.
      if (!current()) return;
      notice.show("Не удалось подключиться к голосу: " + failureText(failure, ""));
      store.setState({ joinedVoiceChannel: null });
      await manager?.disconnect().catch(() => undefined);
    } finally {
      if (current()) store.setState({ connecting: false });
    }
  }

  /** Ends the call without waiting for a join in progress, which is cancelled. */
  function endCall(): Promise<void> {
    attempt++;
    store.setState({ joinedVoiceChannel: null, connecting: false });
    return manager ? manager.disconnect() : Promise.resolve();
  }

  /** The hang-up and leave buttons. */
  async function leave(): Promise<void> {
    const joined = state().joinedVoiceChannel;
    const name = joined ? client.getState().channels.find((c) => c.id === joined)?.name : undefined;
    await endCall().catch(() => undefined);
    store.setState({ voiceMuted: false, voiceDeafened: false });
    if (name !== undefined) notice.showTransient(`Вы вышли из голосового канала: ${name}`);
  }

  /** The window went to the tray, or the account signed out: the call ends at once. */
  function endForWindowClosing(): void {
    void endCall().catch(() => undefined);
    store.setState({ voiceMuted: false, voiceDeafened: false });
    forgetJoinedChannel(storage);
  }

  /** The page is going away: the disconnection starts, the settings stay for the next join. */
  function endForUnload(): void {
    void manager?.disconnect().catch(() => undefined);
    forgetJoinedChannel(storage);
  }

  function setMuted(muted: boolean): void {
    store.setState({ voiceMuted: muted });
    void manager?.setMicEnabled(!muted).catch(() => undefined);
  }

  function setDeafened(deafened: boolean): void {
    store.setState(deafened ? { voiceDeafened: true, voiceMuted: true } : { voiceDeafened: false });
    void manager?.setDeafened(deafened).catch(() => undefined);
  }

  function setVolume(percent: number): void {
    store.setState({ voiceVolume: percent });
    manager?.setVolume(percent / 100);
  }

  function setParticipantVolume(identity: string, percent: number): void {
    store.setState({ participantVolumes: { ...state().participantVolumes, [identity]: percent } });
    manager?.setParticipantVolume(identity, percent / 100);
  }

  /**
   * Merges a change into the preferences and stores them at once; a call in progress
   * switches devices now, processing flags apply at the next connection.
   */
  function setVoicePrefs(change: Partial<VoicePrefs>): void {
    const voicePrefs = { ...state().voicePrefs, ...change };
    for (const device of ["inputDeviceId", "outputDeviceId"] as const)
      if (voicePrefs[device] === undefined) delete voicePrefs[device];
    store.setState({ voicePrefs });
    writeVoicePrefs(voicePrefs, storage);
    void manager?.applyPrefs(change).catch(() => undefined);
  }

  function setAutoSensitivity(on: boolean): void {
    store.setState({ autoSensitivity: on });
    writeFlag(KEYS.voiceAutoSensitivity, on, storage);
  }

  /** The share picker and the settings tab edit the same choices; each change is stored at once. */
  function setScreenShare(change: Partial<ScreenShareOptions>): void {
    const screenShare = { ...state().screenShare, ...change };
    store.setState({ screenShare });
    writeScreenShareOptions(storage, screenShare);
  }

  const setInputMode = (voiceInputMode: InputMode) => store.setState({ voiceInputMode });
  const setPttKey = (pttKey: string) => store.setState({ pttKey });

  /**
   * What runs with the main view: the settings written once and on every change, the
   * input-mode rules, and the stored channel forgotten. Returns the way to stop.
   */
  function start(): () => void {
    forgetJoinedChannel(storage);
    writeVoiceSettings(storage, state());
    let stopTalking: (() => void) | null = null;
    const applyInputMode = (now: VoiceFields, before: VoiceFields | null) => {
      const joinedChanged = !before || now.joinedVoiceChannel !== before.joinedVoiceChannel;
      const modeChanged = !before || now.voiceInputMode !== before.voiceInputMode;
      const joined = now.joinedVoiceChannel !== null;
      if (now.voiceInputMode === "vad") {
        if (modeChanged) {
          stopTalking?.();
          stopTalking = null;
        }
        if ((joinedChanged || modeChanged || now.voiceMuted !== before?.voiceMuted) && joined)
          void manager?.setMicEnabled(!now.voiceMuted).catch(() => undefined);
        return;
      }
      if (!joinedChanged && !modeChanged && now.pttKey === before?.pttKey) return;
      stopTalking?.();
      stopTalking = null;
      if (!joined) return;
      void manager?.setMicEnabled(false).catch(() => undefined);
      if (now.pttKey)
        stopTalking = followPushToTalk(deps.keys, now.pttKey, (on) => {
          void manager?.setMicEnabled(on).catch(() => undefined);
        });
    };
    applyInputMode(state(), null);
    const unsubscribe = store.subscribe((now, before) => {
      if (
        now.voiceMuted !== before.voiceMuted ||
        now.voiceDeafened !== before.voiceDeafened ||
        now.voiceVolume !== before.voiceVolume ||
        now.voiceInputMode !== before.voiceInputMode ||
        now.pttKey !== before.pttKey
      )
        writeVoiceSettings(storage, now);
      applyInputMode(now, before);
    });
    return () => {
      unsubscribe();
      stopTalking?.();
    };
  }

  return {
    store,
    join,
    leave,
    endForWindowClosing,
    endForUnload,
    setMuted,
    setDeafened,
    setVolume,
    setParticipantVolume,
    setInputMode,
    setPttKey,
    setVoicePrefs,
    setAutoSensitivity,
    setScreenShare,
    start,
  };
}

export type Voice = ReturnType<typeof createVoice>;
