/**
 * The presence dot and the texts of the four presence values, shared by everything
 * that shows a status: the account bar, the switcher, friend rows, the profile card.
 */
import type { PresenceStatus } from "../api/records";
import "./status-dot.css";

/** In the switcher's order. */
export const PRESENCE_STATUSES: readonly PresenceStatus[] = ["online", "idle", "dnd", "offline"];

/** How the user's own switcher names each value. */
export const OWN_STATUS_LABEL: Readonly<Record<PresenceStatus, string>> = {
  online: "Онлайн",
  idle: "Отошел",
  dnd: "Не беспокоить",
  offline: "Невидимый",
};

/** How other users' statuses are named. */
export const STATUS_LABEL: Readonly<Record<PresenceStatus, string>> = {
  online: "В сети",
  idle: "Отошёл",
  dnd: "Не беспокоить",
  offline: "Не в сети",
};

/** A value that is not one of the four (missing, misspelt) is shown as offline. */
export function shownStatus(value: unknown): PresenceStatus {
  return PRESENCE_STATUSES.find((status) => status === value) ?? "offline";
}

interface StatusDotProps {
  status: PresenceStatus;
  /** Tooltip, e.g. the status label. */
  title?: string;
  /** The larger dot with a ring, set on an avatar. */
  ring?: boolean;
  className?: string;
}

/** A round dot in the status's colour. */
export function StatusDot({ status, title, ring = false, className }: StatusDotProps) {
  const classes = ["status-dot", `status-dot--${status}`];
  if (ring) classes.push("status-dot--ring");
  if (className) classes.push(className);
  return (
    <span
      className={classes.join(" ")}
      title={title}
      role={title ? "img" : undefined}
      aria-label={title}
      aria-hidden={title ? undefined : true}
    />
  );
}
