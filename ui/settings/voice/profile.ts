/**
 * The microphone's input profile: not stored, read off the three processing flags, and
 * the change each of the three choices makes.
 */
import type { VoicePrefs } from "../../state/settings";

export type InputProfile = "isolation" | "studio" | "custom";

type Flags = Pick<VoicePrefs, "noiseSuppression" | "echoCancellation" | "autoGainControl">;

export const PROCESSING_FLAGS: readonly { flag: keyof Flags; label: string }[] = [
  { flag: "noiseSuppression", label: "Шумоподавление" },
  { flag: "echoCancellation", label: "Подавление эха" },
  { flag: "autoGainControl", label: "Авто-громкость (AGC)" },
];

export const PROFILES: readonly { value: InputProfile; title: string; description: string }[] = [
  {
    value: "isolation",
    title: "Изоляция голоса",
    description: "Только ваш голос: подавление шума, эха и авто-громкость.",
  },
  {
    value: "studio",
    title: "Студия",
    description: "Чистый звук: открытый микрофон без обработки.",
  },
  {
    value: "custom",
    title: "Пользовательский",
    description: "Ручное управление всеми фильтрами.",
  },
];

/** All three on is voice isolation, all three off the studio, anything else custom. */
export function deriveProfile(prefs: Flags): InputProfile {
  const on = PROCESSING_FLAGS.filter(({ flag }) => prefs[flag]).length;
  if (on === PROCESSING_FLAGS.length) return "isolation";
  return on === 0 ? "studio" : "custom";
}

/** The flags a choice sets; the custom choice turns noise suppression on and keeps the rest. */
export function profileChange(choice: InputProfile): Partial<Flags> {
  if (choice === "custom") return { noiseSuppression: true };
  const on = choice === "isolation";
  return { noiseSuppression: on, echoCancellation: on, autoGainControl: on };
}

/**
 * The profile the tab shows. Choosing "custom" with every flag on changes no flag, so the
 * derived profile would stay voice isolation and the choice would seem ignored: while
 * the tab holds that choice (`customChosen`), every-flag-on shows as custom, with its
 * check boxes. The flags still decide studio and custom as usual.
 */
export function shownProfile(prefs: Flags, customChosen: boolean): InputProfile {
  const derived = deriveProfile(prefs);
  return derived === "isolation" && customChosen ? "custom" : derived;
}
