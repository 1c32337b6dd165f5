import { useState, type KeyboardEvent, type ReactNode } from "react";
import { Clock, Search } from "lucide-react";
import { EMOJI_CATEGORIES } from "./catalogue";
import type { EmojiPickerProps } from "./EmojiPicker";
import { recentEmoji } from "./recent";
import { searchEmoji } from "./search";

/** The emoji panel: a search field over the recent list and the five categories. */
export default function EmojiPanel({ onPick }: EmojiPickerProps) {
  const [query, setQuery] = useState("");
  // Read once per opening: picking does not reshuffle the panel under the pointer.
  const [recent] = useState(() => recentEmoji());
  const searching = query.trim() !== "";
  const results = searching ? searchEmoji(query) : [];

  const pickFirst = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter" && results.length > 0) {
      event.preventDefault();
      onPick(results[0]);
    }
  };

  return (
    <div className="emoji-picker">
      <label className="emoji-picker-search">
        <Search size={16} aria-hidden="true" />
        <input
          type="text"
          value={query}
          placeholder="Поиск эмодзи по :имени:"
          autoFocus
          onChange={(event) => setQuery(event.target.value)}
          onKeyDown={pickFirst}
        />
      </label>
      <div className="emoji-picker-list">
        {searching ? (
          results.length > 0 ? (
            <Section heading="Результаты" emoji={results} onPick={onPick} />
          ) : (
            <p className="emoji-picker-empty">Ничего не найдено</p>
          )
        ) : (
          <>
            {recent.length > 0 && (
              <Section
                heading={
                  <>
                    <Clock size={12} aria-hidden="true" /> Недавние
                  </>
                }
                emoji={recent}
                onPick={onPick}
              />
            )}
            {EMOJI_CATEGORIES.map((category) => (
              <Section
                key={category.name}
                heading={category.name}
                emoji={category.emoji}
                onPick={onPick}
              />
            ))}
          </>
        )}
      </div>
    </div>
  );
}

interface SectionProps {
  heading: ReactNode;
  emoji: readonly string[];
  onPick: (emoji: string) => void;
}

function Section({ heading, emoji, onPick }: SectionProps) {
  return (
    <section className="emoji-picker-section">
      <h3 className="emoji-picker-heading">{heading}</h3>
      <div className="emoji-picker-grid">
        {emoji.map((item) => (
          <button key={item} type="button" title={item} onClick={() => onPick(item)}>
            {item}
          </button>
        ))}
      </div>
    </section>
  );
}
