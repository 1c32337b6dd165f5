/** Texts of the chat header. */
import { shortName } from "../../components/shortName";

/** The slow-mode interval in short form: "2ч", "5м", "30с". */
export function slowModeShort(seconds: number): string {
  if (seconds >= 3600) return `${Math.round(seconds / 3600)}ч`;
  if (seconds >= 60) return `${Math.round(seconds / 60)}м`;
  return `${seconds}с`;
}

/** Channel names longer than 8 characters are cut to 8 and "…". */
export function headerName(name: string): string {
  return shortName(name);
}
