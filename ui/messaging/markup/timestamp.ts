import type { InlineNode, TimestampStyle } from "./nodes";

/** What a timestamp needs to be shown: the current time and the reader's time zone. */
export interface TimestampClock {
  /** Milliseconds since 1970-01-01 UTC. */
  now: number;
  /** IANA zone; the reader's own zone when absent. */
  timeZone?: string;
}

const MAX_DIGITS = 12;
const STYLES = "fFRdDtT";

/**
 * Reads `<t:SECONDS>` or `<t:SECONDS:STYLE>` at `at`, wholly before `end`. Answers the
 * element and the position after `>`, or null when the text there is not a timestamp.
 */
export function parseTimestamp(
  text: string,
  at: number,
  end: number,
  clock: TimestampClock,
): { node: InlineNode; end: number } | null {
  let i = at + 3;
  const digitsStart = i;
  while (i < end && i - digitsStart <= MAX_DIGITS && isDigit(text.charCodeAt(i))) i++;
  const digits = i - digitsStart;
  if (digits === 0 || digits > MAX_DIGITS) return null;
  let style: TimestampStyle = "";
  if (i + 1 < end && text[i] === ":" && STYLES.includes(text[i + 1])) {
    style = text[i + 1] as TimestampStyle;
    i += 2;
  }
  if (i >= end || text[i] !== ">") return null;
  const seconds = Number(text.slice(digitsStart, digitsStart + digits));
  const instant = seconds * 1000;
  return {
    node: {
      kind: "timestamp",
      iso: isoInstant(seconds),
      text: formatTimestamp(instant, style, clock),
      style,
    },
    end: i + 1,
  };
}

/**
 * A whole second since 1970 (at most twelve digits) in ISO 8601, UTC, as
 * `Date.prototype.toISOString` writes it (a year past 9999 as `+` and six digits), which
 * is many times slower. Days become a date by the civil calendar's 400-year cycles.
 */
export function isoInstant(seconds: number): string {
  const days = Math.floor(seconds / 86_400);
  const inDay = seconds - days * 86_400;
  const hour = Math.floor(inDay / 3_600);
  const minute = Math.floor((inDay % 3_600) / 60);
  const second = inDay % 60;
  // Counted from 0000-03-01, so that a leap day ends its year.
  const shifted = days + 719_468;
  const era = Math.floor(shifted / 146_097);
  const dayOfEra = shifted - era * 146_097;
  const yearOfEra = Math.floor(
    (dayOfEra -
      Math.floor(dayOfEra / 1_460) +
      Math.floor(dayOfEra / 36_524) -
      Math.floor(dayOfEra / 146_096)) /
      365,
  );
  const dayOfYear =
    dayOfEra - (365 * yearOfEra + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100));
  const monthFromMarch = Math.floor((5 * dayOfYear + 2) / 153);
  const day = dayOfYear - Math.floor((153 * monthFromMarch + 2) / 5) + 1;
  const month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  const year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  const yearText = year <= 9_999 ? pad(year, 4) : `+${pad(year, 6)}`;
  return `${yearText}-${pad(month, 2)}-${pad(day, 2)}T${pad(hour, 2)}:${pad(minute, 2)}:${pad(second, 2)}.000Z`;
}

function pad(value: number, width: number): string {
  return String(value).padStart(width, "0");
}

function isDigit(code: number): boolean {
  return code >= 0x30 && code <= 0x39;
}

/** The visible text of an instant (milliseconds) in a style, for the reader. */
export function formatTimestamp(instant: number, style: TimestampStyle, clock: TimestampClock) {
  if (style === "R") return relativeTime(instant, clock.now);
  const { date, time } = formatters(clock.timeZone);
  switch (style) {
    case "t":
    case "T":
      return time.format(instant);
    case "d":
    case "D":
      return date.format(instant);
    default:
      return `${date.format(instant)}, ${time.format(instant)}`;
  }
}

const UNITS: ReadonlyArray<[Intl.RelativeTimeFormatUnit, number]> = [
  ["year", 31_536_000],
  ["month", 2_592_000],
  ["day", 86_400],
  ["hour", 3_600],
  ["minute", 60],
  ["second", 1],
];

let relative: Intl.RelativeTimeFormat | undefined;

/**
 * Phrases made so far, by amount and unit: a phrase depends on nothing else, and making
 * one costs far more than finding it again.
 */
const phrases = new Map<string, string>();
const PHRASES_KEPT = 2_000;

/**
 * The instant relative to now in Russian words ("вчера", "через 3 часа"): the largest unit
 * that fits the difference, rounded half up (Math.round) at both steps.
 */
export function relativeTime(instant: number, now: number): string {
  // `+ 0` turns -0 into 0, which reads as "now" rather than "0 seconds ago".
  const seconds = Math.round((instant - now) / 1000) + 0;
  let u = 0;
  while (u < UNITS.length - 1 && UNITS[u][1] > Math.abs(seconds)) u++;
  const [unit, size] = UNITS[u];
  const amount = Math.round(seconds / size) + 0;
  const key = `${amount}${unit}`;
  let phrase = phrases.get(key);
  if (phrase === undefined) {
    relative ??= new Intl.RelativeTimeFormat("ru-RU", { numeric: "auto" });
    phrase = relative.format(amount, unit);
    if (phrases.size >= PHRASES_KEPT) phrases.clear();
    phrases.set(key, phrase);
  }
  return phrase;
}

interface Formatters {
  date: Intl.DateTimeFormat;
  time: Intl.DateTimeFormat;
}

// Building a formatter costs far more than using one: keep one pair per time zone.
const byZone = new Map<string, Formatters>();

function formatters(timeZone: string | undefined): Formatters {
  const key = timeZone ?? "";
  let found = byZone.get(key);
  if (!found) {
    found = {
      date: new Intl.DateTimeFormat("ru-RU", {
        day: "2-digit",
        month: "2-digit",
        year: "numeric",
        timeZone,
      }),
      time: new Intl.DateTimeFormat("ru-RU", {
        hour: "2-digit",
        minute: "2-digit",
        hourCycle: "h23",
        timeZone,
      }),
    };
    byZone.set(key, found);
  }
  return found;
}
