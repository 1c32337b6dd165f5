/** The typing line under the message list. */
import type { TypingEntry } from "../../state/realtime/liveChanges";

/** Names of the channel's live entries, other than the user, in the order they came. */
export function typingNames(
  entries: readonly TypingEntry[] | undefined,
  userId: string | null,
  now: number,
): string[] {
  return (entries ?? [])
    .filter((e) => e.expiresAt > now && e.userId !== userId)
    .map((e) => e.username);
}

/** The line's text for the typing names, or `null` when nobody is typing. */
export function typingText(names: readonly string[]): string | null {
  switch (names.length) {
    case 0:
      return null;
    case 1:
      return `${names[0]} печатает…`;
    case 2:
      return `${names[0]} и ${names[1]} печатают…`;
    case 3:
      return `${names[0]}, ${names[1]} и ${names[2]} печатают…`;
    default:
      return "Несколько человек печатают…";
  }
}
