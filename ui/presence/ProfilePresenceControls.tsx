import { useId } from "react";
import { OWN_STATUS_LABEL, PRESENCE_STATUSES, StatusDot } from "../components/StatusDot";
import { STATUS_TEXT_LIMIT, useClientStore, type ActivityMode } from "../state/store";
import "./presence.css";

const MODES: { value: ActivityMode; label: string }[] = [
  { value: "playing", label: "Играет" },
  { value: "listening", label: "Слушает" },
  { value: "watching", label: "Смотрит" },
];

/**
 * The own presence in the settings' profile tab: the status switcher, the custom
 * status and the manual activity. Every change is stored at once; the status is also
 * published to the service.
 */
export function ProfilePresenceControls() {
  const status = useClientStore((s) => s.presenceStatus);
  const customStatus = useClientStore((s) => s.customStatus);
  const mode = useClientStore((s) => s.activityMode);
  const activityText = useClientStore((s) => s.activityText);
  const set = useClientStore.getState;
  const statusId = useId();
  const activityId = useId();

  return (
    <div className="presence-controls">
      <div className="presence-switch" role="group" aria-label="Статус пользователя">
        {PRESENCE_STATUSES.map((value) => (
          <button
            key={value}
            type="button"
            className={
              value === status ? "presence-switch__button is-active" : "presence-switch__button"
            }
            title={OWN_STATUS_LABEL[value]}
            aria-pressed={value === status}
            onClick={() => set().setPresenceStatus(value)}
          >
            <StatusDot status={value} />
            <span>{OWN_STATUS_LABEL[value]}</span>
          </button>
        ))}
      </div>
      <label className="presence-field" htmlFor={statusId}>
        <span className="presence-field__label">Статус</span>
        <input
          id={statusId}
          className="text-field"
          maxLength={STATUS_TEXT_LIMIT}
          placeholder="Что происходит?"
          value={customStatus}
          onChange={(event) => set().setCustomStatus(event.target.value)}
        />
      </label>
      <div className="presence-field" role="group" aria-labelledby={`${activityId}-label`}>
        <span id={`${activityId}-label`} className="presence-field__label">
          Активность
        </span>
        <div className="presence-activity">
          <select
            className="text-field"
            aria-label="Вид активности"
            value={mode}
            onChange={(event) => set().setActivityMode(event.target.value as ActivityMode)}
          >
            {MODES.map((m) => (
              <option key={m.value} value={m.value}>
                {m.label}
              </option>
            ))}
          </select>
          <input
            className="text-field"
            aria-label="Название активности"
            maxLength={STATUS_TEXT_LIMIT}
            placeholder="Название активности"
            value={activityText}
            onChange={(event) => set().setActivityText(event.target.value)}
          />
        </div>
      </div>
    </div>
  );
}
