// Full-text search over messages. The index (message_search, kept in step with the
// messages table by triggers) is queried with an expression built here from plain words:
// the user's text never reaches the query language as syntax.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include "store/store.h"

namespace zelvo::store {

namespace {

/// The next code point of UTF-8 text at `i` (advanced past it); invalid bytes stand for themselves.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[k])); };
    char32_t c = byte(i++);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : extra == 1 ? (c & 0x1F) : c;
    for (; extra > 0 && i < s.size() && (byte(i) & 0xC0) == 0x80; --extra)
        cp = (cp << 6) | (byte(i++) & 0x3F);
    return cp;
}

/// Whether the index's tokenizer keeps `cp` as part of a word. Letters and digits of every
/// script are kept; this names the separators a search text is likely to hold
/// (punctuation, symbols, arrows, dashes, emoji) and counts the rest as word characters.
bool word_character(char32_t cp) {
    if (cp < 0x80) return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    if (cp < 0xC0) return cp == 0xAA || cp == 0xB2 || cp == 0xB3 || cp == 0xB5 || cp == 0xB9 || cp == 0xBA;
    if (cp == 0xD7 || cp == 0xF7) return false;
    if (cp >= 0x2000 && cp <= 0x2BFF) return false;    // punctuation, symbols, arrows, shapes
    if (cp >= 0x3000 && cp <= 0x303F) return false;    // CJK punctuation
    if (cp >= 0xFE00 && cp <= 0xFE0F) return false;    // variation selectors
    if (cp >= 0x1F000 && cp <= 0x1FAFF) return false;  // emoji and pictographs
    if (cp >= 0xE0000) return false;                   // tags, private use
    return true;
}

/// `text` as one quoted phrase of the query language: quotes doubled, nothing else special.
std::string phrase(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::vector<std::string> search_words(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::string_view(" \t\r\n\f\v").find(text[i]) != std::string_view::npos)
            ++i;
        std::size_t start = i;
        bool has_word_character = false;
        while (i < text.size() && std::string_view(" \t\r\n\f\v").find(text[i]) == std::string_view::npos)
            has_word_character = word_character(next_code_point(text, i)) || has_word_character;
        if (has_word_character) words.push_back(text.substr(start, i - start));
    }
    return words;
}

json Store::search_messages(const std::vector<Id>& channels, const std::vector<std::string>& words,
                            std::optional<Id> before, int limit) {
    json out = {{"messages", json::array()}, {"has_more", false}};
    if (channels.empty() || words.empty()) return out;
    // Every word must begin some word of the content; the message must be in one of the
    // channels, each indexed as the token "c<id>".
    std::string match = "{content} : (";
    for (std::size_t i = 0; i < words.size(); ++i) match += (i ? " " : "") + phrase(words[i]) + "*";
    match += ") AND {channel} : (";
    for (std::size_t i = 0; i < channels.size(); ++i)
        match += (i ? " OR " : "") + phrase("c" + id_text(channels[i]));
    match += ")";

    std::vector<Id> ids;
    {
        // Newest first straight from the index, one row more than the page to tell whether
        // there are more.
        auto s = db_.prepare(
            "SELECT rowid FROM message_search WHERE message_search MATCH ? AND rowid < ? ORDER BY rowid DESC "
            "LIMIT ?");
        s.bind(match, before.value_or(std::numeric_limits<Id>::max()), limit + 1);
        while (s.step()) ids.push_back(s.integer(0));
    }
    if (ids.size() > static_cast<std::size_t>(limit)) {
        ids.pop_back();
        out["has_more"] = true;
    }
    for (Id id : ids) {
        json m = message(id);
        if (!m.is_null()) out["messages"].push_back(std::move(m));
    }
    return out;
}

}  // namespace zelvo::store
