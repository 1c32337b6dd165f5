/** Reading the voice state in components. */
import { useLocalStore } from "../state/localStore";
import { useClientStore } from "../state/store";
import { voice } from "./session";
import type { VoiceFields } from "./voice";

export const useVoiceField = <K extends keyof VoiceFields>(key: K): VoiceFields[K] =>
  useLocalStore(voice.store, (s) => s[key]);

/** The joined channel's record when it is a voice channel of the current server's list. */
export function useShownVoiceChannel() {
  const joined = useVoiceField("joinedVoiceChannel");
  return useClientStore((s) =>
    joined ? (s.channels.find((c) => c.id === joined && c.channel_type === "voice") ?? null) : null,
  );
}
