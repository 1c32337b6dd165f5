import { useId } from "react";
import type { NotificationMode } from "../state/settings";
import "./preferences.css";

const MODES: readonly { value: NotificationMode; label: string }[] = [
  { value: "all", label: "Все" },
  { value: "mentions", label: "Упоминания" },
  { value: "none", label: "Ничего" },
];

export interface NotificationsTabProps {
  mode: NotificationMode;
  onMode: (mode: NotificationMode) => void;
  suppressMassMentions: boolean;
  onSuppressMassMentions: (on: boolean) => void;
}

/** The fields of the notifications card: the global mode and the mass-mention switch. */
export function NotificationsTab({
  mode,
  onMode,
  suppressMassMentions,
  onSuppressMassMentions,
}: NotificationsTabProps) {
  const id = useId();
  return (
    <>
      <fieldset className="settings-row settings-segmented">
        <legend className="settings-row__label">Уведомления</legend>
        <div className="settings-segmented__options">
          {MODES.map((option) => (
            <label key={option.value} className={mode === option.value ? "is-active" : undefined}>
              <input
                type="radio"
                name={`${id}-mode`}
                value={option.value}
                checked={mode === option.value}
                onChange={() => onMode(option.value)}
              />
              {option.label}
            </label>
          ))}
        </div>
      </fieldset>
      <label className="settings-row settings-check">
        <input
          type="checkbox"
          checked={suppressMassMentions}
          onChange={(event) => onSuppressMassMentions(event.target.checked)}
        />
        <span>Подавлять @everyone/@here</span>
      </label>
    </>
  );
}
