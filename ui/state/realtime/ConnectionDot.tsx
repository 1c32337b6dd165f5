import { dotLook, dotTooltip, useConnectionState } from "./status";
import "./connection-dot.css";

/** The realtime connection dot of the chat header, with its tooltip as accessible name. */
export function ConnectionDot() {
  const status = useConnectionState((s) => s.status);
  const networkOnline = useConnectionState((s) => s.networkOnline);
  const tooltip = dotTooltip(status, networkOnline);
  return (
    <span
      className={`connection-dot is-${dotLook(status, networkOnline)}`}
      role="img"
      title={tooltip}
      aria-label={tooltip}
    />
  );
}
