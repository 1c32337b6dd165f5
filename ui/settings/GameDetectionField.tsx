import { useId } from "react";
import "./preferences.css";

export interface GameDetectionFieldProps {
  on: boolean;
  onChange: (on: boolean) => void;
  /** Title of the detected game, or none. */
  game: string | null;
}

/** The hint under the switch: what detection does right now. */
export function gameDetectionHint(on: boolean, game: string | null): string {
  if (!on) return "Выключено — активность задаётся вручную.";
  if (game) return `Сейчас определена игра: ${game}`;
  return "Игра не запущена — статус «Играет» выставится автоматически.";
}

/** The profile tab's switch "Автоопределение игр" with its hint. */
export function GameDetectionField({ on, onChange, game }: GameDetectionFieldProps) {
  const hintId = useId();
  return (
    <div className="settings-game">
      <label className="settings-check">
        <input
          type="checkbox"
          checked={on}
          aria-describedby={hintId}
          onChange={(event) => onChange(event.target.checked)}
        />
        <span>Автоопределение игр</span>
      </label>
      <p id={hintId} className="settings-hint">
        {gameDetectionHint(on, game)}
      </p>
    </div>
  );
}
