import { RefreshCw } from "lucide-react";
import { useId, type ReactNode } from "react";
import { ThemeSwitch } from "../components/ThemeSwitch";
import { useClientStore } from "../state/store";
import { checkForUpdatesManually, useUpdateBusy } from "../state/updater/updater";

/** How densely the message list is drawn; the chat owns the setting. */
export type MessageDensity = "cozy" | "compact";

const DENSITIES: readonly { value: MessageDensity; label: string }[] = [
  { value: "cozy", label: "Просторный" },
  { value: "compact", label: "Компактный" },
];

export interface ProfileTabProps {
  density: MessageDensity;
  onDensity: (density: MessageDensity) => void;
  /** The presence switch, the status and the activity fields. */
  presence?: ReactNode;
  /** The game-detection switch with its hint. */
  gameDetection?: ReactNode;
}

/** The card "Профиль и настройки": look, density, presence and the update check. */
export function ProfileTab({ density, onDensity, presence, gameDetection }: ProfileTabProps) {
  const themeMode = useClientStore((s) => s.themeMode);
  const setThemeMode = useClientStore((s) => s.setThemeMode);
  const busy = useUpdateBusy();
  const id = useId();
  return (
    <section className="settings-card settings-form-card" aria-labelledby={`${id}-title`}>
      <header className="settings-card__header">
        <h3 id={`${id}-title`}>Профиль и настройки</h3>
        <button
          type="button"
          className="icon-button"
          title="Проверить обновления"
          aria-label="Проверить обновления"
          disabled={busy}
          onClick={() => void checkForUpdatesManually()}
        >
          <RefreshCw size={17} aria-hidden="true" className={busy ? "is-spinning" : undefined} />
        </button>
      </header>
      <div className="settings-row">
        <span className="settings-row__label">Тема оформления</span>
        <ThemeSwitch mode={themeMode} onChange={setThemeMode} />
      </div>
      <fieldset className="settings-row settings-segmented">
        <legend className="settings-row__label">Плотность сообщений</legend>
        <div className="settings-segmented__options">
          {DENSITIES.map((option) => (
            <label
              key={option.value}
              className={density === option.value ? "is-active" : undefined}
            >
              <input
                type="radio"
                name={`${id}-density`}
                value={option.value}
                checked={density === option.value}
                onChange={() => onDensity(option.value)}
              />
              {option.label}
            </label>
          ))}
        </div>
      </fieldset>
      {presence && <div className="settings-slot">{presence}</div>}
      {gameDetection && <div className="settings-slot">{gameDetection}</div>}
    </section>
  );
}
