import { useEffect, useState } from "react";
import { useClientStore } from "../state/store";

/**
 * The main view's notice line as seen from inside the overlay, which covers it: what
 * the overlay's own operations report there (the session list, the support requests,
 * the update check) shows at the top of the open tab. Only texts set while the overlay
 * is open show; an older one belongs to the screen behind.
 */
export function OverlayNotice() {
  const [text, setText] = useState<string | null>(null);
  useEffect(
    () =>
      useClientStore.subscribe((state, previous) => {
        if (state.notice !== previous.notice) setText(state.notice);
      }),
    [],
  );
  if (!text) return null;
  return (
    <p className="settings-notice notice" role="status">
      {text}
    </p>
  );
}
