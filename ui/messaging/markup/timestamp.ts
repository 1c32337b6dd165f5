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
  const instant = Number(text.slice(digitsStart, digitsStart + digits)) * 1000;
  return {
    node: {
      kind: "timestamp",
      iso: new Date(instant).toISOString(),
      text: formatTimestamp(instant, style, clock),
      style,
    },
    end: i + 1,
  };
}

function isDigit(code: number): boolean {
  return code >= 0x30 && code <= 0x39;
}

/** The visible text of an instant (milliseconds) in a style, for the reader. */
export function formatTimestamp(instant: number, style: TimestampStyle, clock: TimestampClock) {
  const { date, time } = formatters(clock.timeZone);
  switch (style) {
    case "t":
    case "T":
      return time.format(instant);
    case "d":
    case "D":
      return date.format(instant);
    case "R":
      return relativeTime(instant, clock.now);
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
 * The instant relative to now in Russian words ("вчера", "через 3 часа"): the largest unit
 * that fits the difference, rounded half up (Math.round) at both steps.
 */
export function relativeTime(instant: number, now: number): string {
  // `+ 0` turns -0 into 0, which reads as "now" rather than "0 seconds ago".
  const seconds = Math.round((instant - now) / 1000) + 0;
  const [unit, size] = UNITS.find(([, size]) => size <= Math.abs(seconds)) ?? ["second", 1];
  relative ??= new Intl.RelativeTimeFormat("ru-RU", { numeric: "auto" });
  return relative.format(Math.round(seconds / size) + 0, unit);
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
