/**
 * Game detection and desktop notifications joined to the features that show them: the
 * detected game becomes the own activity (published by presence), the chat header gets
 * the bell and the notification items of "Ещё", and the settings get their fields.
 */
import { gameDetection, useGameDetectionField } from "../../activity/live";
import { plugChatSlot } from "../../messaging/view/slots";
import { NotificationButton, notificationMenuItems } from "../../notifications/NotificationButton";
import { startNotifications, useNotificationTab } from "../../notifications/start";
import { setOwnGame } from "../../presence/ownActivity";
import { GameDetectionField } from "../../settings/GameDetectionField";
import { NotificationsTab } from "../../settings/NotificationsTab";
import { plugSettingsPlace } from "../../settings/places";

function NotificationsPlace() {
  return <NotificationsTab {...useNotificationTab()} />;
}

function GameDetectionPlace() {
  return <GameDetectionField {...useGameDetectionField()} />;
}

/** Starts both with the main view; returns the way to stop them. */
export function startActivityAndNotifications(): () => void {
  const forwardGame = () => {
    const { game, cover } = gameDetection.store.getState();
    setOwnGame(game, cover);
  };
  const stops = [
    startNotifications(),
    plugChatSlot("NotificationButton", NotificationButton),
    plugChatSlot("notificationMenuItems", notificationMenuItems),
    plugSettingsPlace("notifications", NotificationsPlace),
    plugSettingsPlace("gameDetection", GameDetectionPlace),
    gameDetection.store.subscribe(forwardGame),
    gameDetection.start(),
  ];
  forwardGame();
  return () => {
    for (const stop of stops.reverse()) stop();
    setOwnGame(null);
  };
}
