import { useEffect, useState } from "react";

/** How often relative timestamps ("5 минут назад") are brought up to date. */
const REFRESH_MS = 30_000;

/**
 * The time the message list is drawn at. Markup is a pure function of text and time, so
 * the list hands one shared instant to every row and moves it on periodically.
 */
export function useDrawTime(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), REFRESH_MS);
    return () => clearInterval(timer);
  }, []);
  return now;
}
