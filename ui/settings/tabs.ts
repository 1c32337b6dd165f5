/** The overlay's tabs, in the order of its navigation column. */
export type SettingsTab =
  "account" | "profile" | "voice" | "notifications" | "security" | "support";

export const SETTINGS_TABS: readonly { value: SettingsTab; label: string }[] = [
  { value: "account", label: "Аккаунт" },
  { value: "profile", label: "Профиль" },
  { value: "voice", label: "Голос и видео" },
  { value: "notifications", label: "Уведомления" },
  { value: "security", label: "Безопасность" },
  { value: "support", label: "Поддержка" },
];
