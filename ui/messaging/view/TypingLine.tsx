import { useClientStore } from "../../state/store";
import { typingNames, typingText } from "./typing";
import { useMessageView } from "./viewState";

/** Who is typing in the open channel; keeps its height when nobody is. */
export function TypingLine({
  channelId,
  now = Date.now,
}: {
  channelId: string | null;
  now?: () => number;
}) {
  const userId = useClientStore((s) => s.user?.id ?? null);
  const entries = useMessageView((s) => (channelId ? s.typing[channelId] : undefined));
  const text = typingText(typingNames(entries, userId, now()));
  return (
    <div className={"typing-line" + (text ? "" : " is-idle")} aria-live="polite">
      {text && (
        <>
          <span className="typing-dots" aria-hidden="true">
            <i />
            <i />
            <i />
          </span>
          <span>{text}</span>
        </>
      )}
    </div>
  );
}
