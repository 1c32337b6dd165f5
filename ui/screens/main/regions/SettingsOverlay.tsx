import { X } from "lucide-react";
import { ThemeSwitch } from "../../../components/ThemeSwitch";
import { navigation } from "../../../state/startup/navigation";
import { useClientStore } from "../../../state/store";

/** The settings layer over the server layout; its tabs plug in here. */
export function SettingsOverlay() {
  const themeMode = useClientStore((s) => s.themeMode);
  const setThemeMode = useClientStore((s) => s.setThemeMode);
  return (
    <div
      className="settings-layer"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) navigation.closeSettings();
      }}
    >
      <section className="settings-panel" role="dialog" aria-modal="true" aria-label="Настройки">
        <nav className="settings-panel__nav">
          <h2>Настройки</h2>
        </nav>
        <div className="settings-panel__content">
          <section className="settings-card" aria-labelledby="settings-profile-title">
            <h3 id="settings-profile-title">Профиль и настройки</h3>
            <ThemeSwitch mode={themeMode} onChange={setThemeMode} />
          </section>
        </div>
        <button
          type="button"
          className="icon-button settings-panel__close"
          title="Закрыть настройки"
          aria-label="Закрыть"
          onClick={() => navigation.closeSettings()}
        >
          <X size={18} aria-hidden="true" />
        </button>
      </section>
    </div>
  );
}
