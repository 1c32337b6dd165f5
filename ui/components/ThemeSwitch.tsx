import { Moon, Sun } from "lucide-react";
import type { ThemeMode } from "./theme";
import "./theme-switch.css";

interface ThemeSwitchProps {
  mode: ThemeMode;
  onChange: (mode: ThemeMode) => void;
}

/** Two small square buttons choosing the dark or the light theme. */
export function ThemeSwitch({ mode, onChange }: ThemeSwitchProps) {
  return (
    <div className="theme-switch" role="group" aria-label="Тема оформления">
      <button
        type="button"
        title="Темная тема"
        aria-label="Темная тема"
        aria-pressed={mode === "dark"}
        className={mode === "dark" ? "is-active" : undefined}
        onClick={() => onChange("dark")}
      >
        <Moon size={15} aria-hidden="true" />
      </button>
      <button
        type="button"
        title="Светлая тема"
        aria-label="Светлая тема"
        aria-pressed={mode === "light"}
        className={mode === "light" ? "is-active" : undefined}
        onClick={() => onChange("light")}
      >
        <Sun size={15} aria-hidden="true" />
      </button>
    </div>
  );
}
