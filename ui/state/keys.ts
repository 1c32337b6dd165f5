import { SESSION_KEY } from "../api/session";
import { THEME_KEY } from "../components/theme";
import type { SettingsStorage } from "./storage";

/**
 * Every key the client keeps in the web view's persistent storage, with the module
 * that owns it. A new persisted setting gets its key here, nowhere else.
 */
export const KEYS = {
  // The client store.
  session: SESSION_KEY,
  theme: THEME_KEY,
  presenceStatus: "zelvo_presence_status",
  customStatus: "zelvo_custom_status",
  activityMode: "zelvo_activity_mode",
  activityText: "zelvo_activity_text",
  activeServerId: "zelvo_active_server_id",
  activeChannelId: "zelvo_active_channel_id",
  // Presence: "1" once the one-time activity clean-up ran.
  activityAutoclear: "zelvo_activity_autoclear_v2",
  // Messaging.
  recentEmojis: "zelvo_recent_emojis",
  unreadChannels: "zelvo_unread_channels",
  bookmarkedMessages: "zelvo_bookmarked_messages",
  // Appearance and support.
  chatZoom: "zelvo_chat_zoom",
  messageDensity: "zelvo_message_density",
  channelPanelWidth: "zelvo_channel_panel_width",
  rightPanelWidth: "zelvo_right_panel_width_v2",
  dismissedAnnouncements: "zelvo_dismissed_announcements",
  clientFeatureFlags: "zelvo_client_feature_flags",
  supportPublicToken: "zelvo_support_public_token",
  // Voice and screen sharing.
  voicePrefs: "zelvo_voice_prefs",
  voiceAutoSensitivity: "zelvo_voice_auto_sensitivity",
  voiceMuted: "zelvo_voice_muted",
  voiceDeafened: "zelvo_voice_deafened",
  voiceVolume: "zelvo_voice_volume",
  voiceInputMode: "zelvo_voice_input_mode",
  pttKey: "zelvo_ptt_key",
  // Never written: removed at start and on leaving a voice channel.
  voiceChannelId: "zelvo_voice_channel_id",
  screenQuality: "zelvo_screen_quality",
  screenFps: "zelvo_screen_fps",
  screenAudio: "zelvo_screen_audio",
  // Game detection and notifications.
  gameAutodetect: "zelvo_game_autodetect",
  notificationMode: "zelvo_notification_mode",
  serverNotificationOverrides: "zelvo_server_notification_overrides",
  channelNotificationOverrides: "zelvo_channel_notification_overrides",
  mutes: "zelvo_mutes",
  suppressMassMentions: "zelvo_suppress_mass_mentions",
} as const;

/**
 * Whose each stored value is. An account's values (its servers, channels, texts and
 * support conversation) go at logout, so the next person who signs in on this machine
 * sees none of them; the machine's (look, devices, panel sizes) stay.
 */
export type KeyOwner = "account" | "machine";

export const KEY_OWNER: Record<keyof typeof KEYS, KeyOwner> = {
  session: "account",
  theme: "machine",
  // Published to the service as the signed-in user's own status.
  presenceStatus: "account",
  customStatus: "account",
  activityMode: "account",
  activityText: "account",
  activeServerId: "account",
  activeChannelId: "account",
  activityAutoclear: "machine",
  // What this person used, in the order they used it.
  recentEmojis: "account",
  unreadChannels: "account",
  bookmarkedMessages: "account",
  chatZoom: "machine",
  messageDensity: "machine",
  channelPanelWidth: "machine",
  rightPanelWidth: "machine",
  // Announcements are the same for everyone.
  dismissedAnnouncements: "machine",
  clientFeatureFlags: "machine",
  supportPublicToken: "account",
  voicePrefs: "machine",
  voiceAutoSensitivity: "machine",
  voiceMuted: "machine",
  voiceDeafened: "machine",
  voiceVolume: "machine",
  voiceInputMode: "machine",
  pttKey: "machine",
  voiceChannelId: "account",
  screenQuality: "machine",
  screenFps: "machine",
  screenAudio: "machine",
  gameAutodetect: "machine",
  notificationMode: "machine",
  // Maps over the account's own servers and channels.
  serverNotificationOverrides: "account",
  channelNotificationOverrides: "account",
  mutes: "account",
  suppressMassMentions: "machine",
};

/** Whether a stored key holds the signed-in account's data (drafts included). */
export function isAccountKey(key: string): boolean {
  if (key.startsWith(DRAFT_KEY_PREFIX)) return true;
  const name = (Object.keys(KEYS) as (keyof typeof KEYS)[]).find((k) => KEYS[k] === key);
  return name !== undefined && KEY_OWNER[name] === "account";
}

/** Removes every account key from `storage`: the fixed ones and every draft. */
export function removeAccountKeys(storage: SettingsStorage): void {
  const fixed = (Object.keys(KEYS) as (keyof typeof KEYS)[])
    .filter((name) => KEY_OWNER[name] === "account")
    .map((name) => KEYS[name]);
  const drafts = (storage.keys?.() ?? []).filter((key) => key.startsWith(DRAFT_KEY_PREFIX));
  for (const key of [...fixed, ...drafts]) storage.removeItem(key);
}

/** Prefix of the per-channel draft keys. */
export const DRAFT_KEY_PREFIX = "zelvo_draft_";

/** Key of the unsent text of one channel. */
export function draftKey(channelId: string): string {
  return DRAFT_KEY_PREFIX + channelId;
}
