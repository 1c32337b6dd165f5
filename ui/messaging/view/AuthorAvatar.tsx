import type { MouseEvent } from "react";
import type { Author } from "./authors";

/** The author's picture, or the first letter of the name on the author's colour. */
export function AuthorAvatar({
  author,
  size = 36,
  onClick,
}: {
  author: Author;
  size?: number;
  onClick?: (event: MouseEvent) => void;
}) {
  const style = { width: size, height: size, fontSize: Math.round(size * 0.42) };
  const face = author.avatarUrl ? (
    <img src={author.avatarUrl} alt="" referrerPolicy="no-referrer" draggable={false} />
  ) : (
    author.letter
  );
  const className = `message-avatar author-colour-${author.colour}`;
  return onClick ? (
    <button
      type="button"
      className={className}
      style={style}
      aria-label={author.name}
      title={author.name}
      onClick={onClick}
    >
      {face}
    </button>
  ) : (
    <span className={className} style={style} aria-hidden="true">
      {face}
    </span>
  );
}
