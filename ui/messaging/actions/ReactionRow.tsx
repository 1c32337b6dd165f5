import { Smile } from "lucide-react";
import type { Message } from "../../api/records";
import { messageActions, openReactionPicker, useActions } from "./instance";
import { reactionTooltip, reactorKey, shownReactions } from "./messageActions";

/** The reactions under a message, and the button that adds one. */
export function ReactionRow({ message }: { message: Message }) {
  const list = useActions((s) => s.reactions[message.id]);
  const names = useActions((s) => s.reactorNames);
  const shown = shownReactions(list);
  if (shown.length === 0) return null;
  return (
    <div className="reaction-row">
      {shown.map((reaction) => {
        const key = reactorKey(message.id, reaction.emoji_name);
        return (
          <button
            key={reaction.emoji_name}
            type="button"
            className={"reaction" + (reaction.reacted_by_me ? " is-mine" : "")}
            title={reactionTooltip(reaction.emoji_name, reaction.count, names[key])}
            aria-pressed={reaction.reacted_by_me}
            onMouseEnter={() => void messageActions.loadReactors(message, reaction.emoji_name)}
            onClick={() => void messageActions.toggleReaction(message, reaction.emoji_name)}
          >
            <span className="reaction__emoji">{reaction.emoji_name}</span>
            <span className="reaction__count">{reaction.count}</span>
          </button>
        );
      })}
      <button
        type="button"
        className="reaction reaction-add"
        title="Добавить реакцию"
        aria-label="Добавить реакцию"
        onClick={(event) => openReactionPicker(message.id, event.clientX, event.clientY)}
      >
        <Smile size={16} aria-hidden="true" />
      </button>
    </div>
  );
}
