import type { ReactNode } from "react";
import { chatAppearance, useChatAppearance } from "../../../messaging/view/appearance";
import { SettingsPanel } from "../../../settings/SettingsPanel";
import { SupportCard } from "../../../support/SupportCard";

export interface SettingsOverlayProps {
  /** The presence switch, status and activity fields of the profile tab. */
  presence?: ReactNode;
  /** The game-detection switch of the profile tab. */
  gameDetection?: ReactNode;
  /** The voice, video and screen settings tab. */
  voice?: ReactNode;
  /** The notification settings tab. */
  notifications?: ReactNode;
}

/** The settings layer over the server layout, with what other features show in its tabs. */
export function SettingsOverlay({
  presence,
  gameDetection,
  voice,
  notifications,
}: SettingsOverlayProps) {
  const density = useChatAppearance((s) => s.density);
  return (
    <SettingsPanel
      profile={{ density, onDensity: chatAppearance.setDensity, presence, gameDetection }}
      voice={voice}
      notifications={notifications}
      support={<SupportCard />}
    />
  );
}
