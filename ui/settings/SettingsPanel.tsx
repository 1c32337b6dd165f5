import { X } from "lucide-react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { navigation } from "../state/startup/navigation";
import { AccountTab } from "./AccountTab";
import { OverlayNotice } from "./OverlayNotice";
import { PluggedPlace } from "./PluggedPlace";
import { ProfileTab, type ProfileTabProps } from "./ProfileTab";
import { SecurityTab } from "./SecurityTab";
import { SETTINGS_TABS, type SettingsTab } from "./tabs";
import "./settings.css";

export interface SettingsPanelProps {
  /** What the profile tab shows of other features. */
  profile: ProfileTabProps;
  /** The voice, video and screen settings. */
  voice?: ReactNode;
  /** The notification settings. */
  notifications?: ReactNode;
  /** The support requests card. */
  support?: ReactNode;
}

/**
 * The settings overlay: a dimmed layer with the panel, its tab column and the open tab.
 * It is drawn afresh on every opening, so it starts on the account tab with fresh fields.
 * Escape leaves it open on purpose: only the close button and the layer close it.
 */
export function SettingsPanel({ profile, voice, notifications, support }: SettingsPanelProps) {
  const [tab, setTab] = useState<SettingsTab>("account");
  const firstTab = useRef<HTMLButtonElement>(null);
  // The keyboard starts inside the overlay, not on the button behind it that opened it.
  useEffect(() => firstTab.current?.focus(), []);
  const label = SETTINGS_TABS.find((t) => t.value === tab)?.label ?? "";

  const content: Record<SettingsTab, ReactNode> = {
    account: <AccountTab />,
    profile: (
      <ProfileTab
        {...profile}
        gameDetection={profile.gameDetection ?? <PluggedPlace name="gameDetection" />}
      />
    ),
    voice: <PlaceCard title="Голос и видео">{voice ?? <PluggedPlace name="voice" />}</PlaceCard>,
    notifications: (
      <PlaceCard title="Уведомления">
        {notifications ?? <PluggedPlace name="notifications" />}
      </PlaceCard>
    ),
    security: <SecurityTab />,
    support: support ?? <PlaceCard title="Поддержка" />,
  };

  return (
    <div
      className="settings-layer"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) navigation.closeSettings();
      }}
    >
      <section className="settings-panel" role="dialog" aria-modal="true" aria-label="Настройки">
        <nav className="settings-panel__nav" aria-label="Разделы настроек">
          <h2>Настройки</h2>
          <div className="settings-tabs" role="tablist" aria-orientation="vertical">
            {SETTINGS_TABS.map((t) => (
              <button
                key={t.value}
                ref={t.value === "account" ? firstTab : undefined}
                type="button"
                role="tab"
                id={`settings-tab-${t.value}`}
                aria-selected={t.value === tab}
                aria-controls="settings-tab-panel"
                className={t.value === tab ? "settings-tab is-active" : "settings-tab"}
                onClick={() => setTab(t.value)}
              >
                {t.label}
              </button>
            ))}
          </div>
        </nav>
        <div
          className="settings-panel__content"
          role="tabpanel"
          id="settings-tab-panel"
          aria-label={label}
        >
          <OverlayNotice />
          {content[tab]}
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

/** A tab whose content another feature provides: its card with the title. */
function PlaceCard({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <section className="settings-card settings-form-card" aria-label={title}>
      <h3>{title}</h3>
      {children}
    </section>
  );
}
