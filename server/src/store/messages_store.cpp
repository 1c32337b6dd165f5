// Messages with their attachments, pins, reactions and read marks.
#include "store/clock.h"
#include "store/store.h"

#include <algorithm>

namespace zelvo::store {

namespace {
// Column order here is the one message_row reads: id, channel, author, content, reply target,
// created, updated. The trailing space lets callers append a WHERE clause directly.
constexpr const char* kMessageSelect =
    "SELECT id, channel_id, author_id, content, reply_to_message_id, created_at, updated_at FROM messages ";

// Turns one kMessageSelect row into the client shape, with ids as text. Attachments start as an
// empty array for the caller to fill, and deleted_at is always null here.
json message_row(const Stmt& s) {
    return {{"id", id_text(s.integer(0))},
            {"channel_id", id_text(s.integer(1))},
            {"author_id", id_text(s.integer(2))},
            {"content", s.text(3)},
            {"reply_to_message_id", s.is_null(4) ? json(nullptr) : json(id_text(s.integer(4)))},
            {"attachments", json::array()},
            {"created_at", s.text(5)},
            {"updated_at", s.is_null(6) ? json(nullptr) : json(s.text(6))},
            {"deleted_at", nullptr}};
}
}  // namespace

// All attachments of one message, in id order, which is the order they were inserted in. An
// unknown message gives an empty array.
json Store::attachments_of(Id message) {
    auto s = db_.prepare(
        "SELECT id, file_name, content_type, size_bytes, storage_url FROM attachments WHERE message_id = ? "
        "ORDER BY id");
    s.bind(message);
    json out = json::array();
    while (s.step())
        out.push_back({{"id", id_text(s.integer(0))},
                       {"file_name", s.text(1)},
                       {"content_type", s.text(2)},
                       {"size_bytes", s.integer(3)},
                       {"storage_url", s.text(4)}});
    return out;
}

// Drains an already bound kMessageSelect statement into a list, keeping the order the statement
// gave, then fills in attachments. lowest is seeded from the first id, because starting it at 0
// would keep it at 0.
json Store::page(Stmt& rows, Id channel) {
    json out = json::array();
    Id lowest = 0, highest = 0;
    while (rows.step()) {
        Id id = rows.integer(0);
        lowest = out.empty() ? id : std::min(lowest, id);
        highest = std::max(highest, id);
        out.push_back(message_row(rows));
    }
    // An empty page needs no attachment lookup.
    if (out.empty()) return out;
    // Attachments are rare: one query for the page tells which messages have any.
    auto a = db_.prepare(
        "SELECT DISTINCT a.message_id FROM attachments a JOIN messages m ON m.id = a.message_id "
        "WHERE m.channel_id = ? AND m.id BETWEEN ? AND ?");
    // Each caller's page comes from one id bound plus ORDER BY id and LIMIT, so it is a run of
    // consecutive ids within the channel. The range from lowest to highest in this channel
    // therefore holds only this page's messages.
    a.bind(channel, lowest, highest);
    std::vector<Id> with;
    while (a.step()) with.push_back(a.integer(0));
    // Only messages that have attachments pay for another query. The match compares against the
    // text id that message_row produced.
    for (Id id : with)
        for (auto& m : out)
            if (m["id"] == id_text(id)) m["attachments"] = attachments_of(id);
    return out;
}

// Newest first, at most limit messages.
json Store::latest_messages(Id channel, int limit) {
    auto s = db_.prepare(std::string(kMessageSelect) + "WHERE channel_id = ? ORDER BY id DESC LIMIT ?");
    s.bind(channel, limit);
    return page(s, channel);
}

// Only ids strictly below before, newest first. Passing the last id of one page fetches the next
// older page without overlap.
json Store::messages_before(Id channel, Id before, int limit) {
    auto s =
        db_.prepare(std::string(kMessageSelect) + "WHERE channel_id = ? AND id < ? ORDER BY id DESC LIMIT ?");
    s.bind(channel, before, limit);
    return page(s, channel);
}

// The older side includes around itself (id <= around), while the newer side asks for at most
// limit - 1 rows.
json Store::messages_around(Id channel, Id around, int limit) {
    // Both sides as far as the whole page could reach, then the split.
    json older, newer;
    {
        auto s = db_.prepare(std::string(kMessageSelect) +
                             "WHERE channel_id = ? AND id <= ? ORDER BY id DESC LIMIT ?");
        s.bind(channel, around, limit);
        older = page(s, channel);
    }
    {
        auto s = db_.prepare(std::string(kMessageSelect) +
                             "WHERE channel_id = ? AND id > ? ORDER BY id ASC LIMIT ?");
        s.bind(channel, around, limit - 1);
        newer = page(s, channel);
    }
    auto want = static_cast<std::size_t>(limit);
    // The newer side gets half the room, or all the room the older side leaves.
    auto take_newer = std::min(newer.size(), std::max((want - 1) / 2, want - older.size()));
    auto take_older = std::min(older.size(), want - take_newer);
    json out = json::array();
    // The newer rows came back oldest first, so they are copied in reverse. Followed by the older
    // rows, already newest first, the whole page runs newest to oldest like the other page
    // queries.
    for (auto i = take_newer; i > 0; --i) out.push_back(std::move(newer[i - 1]));
    for (std::size_t i = 0; i < take_older; ++i) out.push_back(std::move(older[i]));
    return out;
}

// Only the channel and author of a message, as plain ids. Returns nullopt when no row matches.
std::optional<MessageInfo> Store::message_info(Id id) {
    auto s = db_.prepare("SELECT id, channel_id, author_id FROM messages WHERE id = ?");
    s.bind(id);
    if (!s.step()) return std::nullopt;
    return MessageInfo{s.integer(0), s.integer(1), s.integer(2)};
}

// Returns JSON null for an unknown id. The row statement goes out of scope before attachments_of
// prepares its own statement.
json Store::message(Id id) {
    json out;
    {
        auto s = db_.prepare(std::string(kMessageSelect) + "WHERE id = ?");
        s.bind(id);
        if (!s.step()) return nullptr;
        out = message_row(s);
    }
    out["attachments"] = attachments_of(id);
    return out;
}

// The message, its attachments and the author's read mark are written in one transaction.
// created_ms keeps the raw time that last_post_ms reads, and created_at keeps its text form.
Id Store::create_message(Id channel, Id author, const std::string& content, const std::optional<Id>& reply_to,
                         const std::vector<Attachment>& attachments, std::int64_t now) {
    Transaction tx(db_);
    auto s = db_.prepare(
        "INSERT INTO messages (channel_id, author_id, content, reply_to_message_id, created_at, created_ms) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    // An absent reply target is bound as Null, so the column stays SQL NULL.
    if (reply_to)
        s.bind(channel, author, content, *reply_to, iso_time(now), now).run();
    else
        s.bind(channel, author, content, Null{}, iso_time(now), now).run();
    // Read right after the message insert, because the attachment inserts below would replace the
    // last insert id.
    Id id = db_.last_insert_id();
    for (const auto& a : attachments)
        db_.prepare(
               "INSERT INTO attachments (message_id, file_name, content_type, size_bytes, storage_url, kind) "
               "VALUES (?, ?, ?, ?, ?, ?)")
            .bind(id, a.file_name, a.content_type, a.size_bytes, a.storage_url, a.kind)
            .run();
    // The author has read their own channel up to here.
    db_.prepare(
           "INSERT INTO read_marks (user_id, channel_id, last_message_id) VALUES (?1, ?2, ?3) "
           "ON CONFLICT (user_id, channel_id) DO UPDATE SET last_message_id = ?3")
        .bind(author, channel, id)
        .run();
    tx.commit();
    return id;
}

// Sets updated_at, which message_row reports as null until the first edit. An unknown id changes
// nothing.
void Store::edit_message(Id id, const std::string& content, std::int64_t now) {
    db_.prepare("UPDATE messages SET content = ?, updated_at = ? WHERE id = ?")
        .bind(content, iso_time(now), id)
        .run();
}

// The schema declares ON DELETE CASCADE from attachments, pins and reactions to messages.
void Store::delete_message(Id id) { db_.prepare("DELETE FROM messages WHERE id = ?").bind(id).run(); }

// MAX over no rows still yields one row holding NULL, hence the is_null check. nullopt means the
// author has no message in this channel.
std::optional<std::int64_t> Store::last_post_ms(Id channel, Id author) {
    auto s = db_.prepare("SELECT MAX(created_ms) FROM messages WHERE channel_id = ? AND author_id = ?");
    s.bind(channel, author);
    if (!s.step() || s.is_null(0)) return std::nullopt;
    return s.integer(0);
}

// Moves the user's mark to the channel's newest message id, or to 0 for an empty channel. excluded
// holds the value the insert would have written.
void Store::mark_read(Id user, Id channel) {
    db_.prepare(
           "INSERT INTO read_marks (user_id, channel_id, last_message_id) "
           "VALUES (?1, ?2, (SELECT COALESCE(MAX(id), 0) FROM messages WHERE channel_id = ?2)) "
           "ON CONFLICT (user_id, channel_id) DO UPDATE SET last_message_id = excluded.last_message_id")
        .bind(user, channel)
        .run();
}

// A pin record reuses the message fields but names the id message_id, and drops attachments and
// deleted_at.
json Store::pinned_from_message(const json& m) {
    return {{"message_id", m["id"]},        {"channel_id", m["channel_id"]},
            {"author_id", m["author_id"]},  {"reply_to_message_id", m["reply_to_message_id"]},
            {"content", m["content"]},      {"created_at", m["created_at"]},
            {"updated_at", m["updated_at"]}};
}

// pinned_seq only grows, so DESC lists the latest pin first.
json Store::pins(Id channel) {
    auto s = db_.prepare(
        "SELECT m.id, m.channel_id, m.author_id, m.content, m.reply_to_message_id, m.created_at, "
        "m.updated_at "
        "FROM pins p JOIN messages m ON m.id = p.message_id WHERE p.channel_id = ? ORDER BY p.pinned_seq "
        "DESC");
    s.bind(channel);
    json out = json::array();
    while (s.step()) out.push_back(pinned_from_message(message_row(s)));
    return out;
}

// pinned_seq is one past the highest in the whole table, not per channel. INSERT OR IGNORE leaves
// an existing pin and its place untouched, since message_id is the key.
json Store::pin(Id message) {
    auto info = message_info(message);
    db_.prepare(
           "INSERT OR IGNORE INTO pins (message_id, channel_id, pinned_seq) "
           "VALUES (?1, ?2, (SELECT COALESCE(MAX(pinned_seq), 0) + 1 FROM pins))")
        .bind(message, info ? info->channel_id : 0)
        .run();
    return pinned_from_message(this->message(message));
}

// changes() counts the rows the last statement deleted, so false means the message was not pinned.
bool Store::unpin(Id message) {
    db_.prepare("DELETE FROM pins WHERE message_id = ?").bind(message).run();
    return db_.changes() > 0;
}

// The key (message, user, emoji) turns a repeat reaction into a no-op, reported as false. seq is a
// table-wide counter that orders reactions by arrival.
bool Store::add_reaction(Id message, Id user, const std::string& emoji) {
    db_.prepare(
           "INSERT OR IGNORE INTO reactions (message_id, user_id, emoji, seq) "
           "VALUES (?1, ?2, ?3, (SELECT COALESCE(MAX(seq), 0) + 1 FROM reactions))")
        .bind(message, user, emoji)
        .run();
    return db_.changes() > 0;
}

// With no emoji given, every reaction of this user on the message is removed. Returns true if at
// least one row went.
bool Store::remove_reaction(Id message, Id user, const std::optional<std::string>& emoji) {
    if (emoji)
        db_.prepare("DELETE FROM reactions WHERE message_id = ? AND user_id = ? AND emoji = ?")
            .bind(message, user, *emoji)
            .run();
    else
        db_.prepare("DELETE FROM reactions WHERE message_id = ? AND user_id = ?").bind(message, user).run();
    return db_.changes() > 0;
}

// user_id = ?2 is 1 or 0 per row, so MAX tells whether the viewer is among each emoji's reactors.
// Groups are ordered by each emoji's earliest seq.
json Store::reactions(Id message, Id viewer) {
    auto s = db_.prepare(
        "SELECT emoji, count(*), MAX(user_id = ?2), MIN(seq) AS first FROM reactions WHERE message_id = ?1 "
        "GROUP BY emoji ORDER BY first");
    s.bind(message, viewer);
    json out = json::array();
    while (s.step())
        out.push_back(
            {{"emoji_name", s.text(0)}, {"count", s.integer(1)}, {"reacted_by_me", s.integer(2) != 0}});
    return out;
}

// Builds, from one query, the lists reactions() would give for every reactor. others has
// reacted_by_me false everywhere, and each reactor gets a copy with their own emojis marked.
// Example rows in seq order (a, u1), (b, u2), (a, u2) give order a, b with counts 2 and 1; u1's
// list marks a, and u2's marks both.
ReactionViews Store::reaction_views(Id message) {
    // One read of the rows; each reactor's list is the shared one with their own marks.
    std::vector<std::string> order;                        // emoji by first reaction
    std::unordered_map<std::string, std::int64_t> counts;  // per emoji
    std::unordered_map<Id, std::vector<std::string>> mine;
    {
        auto s = db_.prepare("SELECT emoji, user_id FROM reactions WHERE message_id = ? ORDER BY seq");
        s.bind(message);
        while (s.step()) {
            auto emoji = s.text(0);
            // The first sighting of an emoji fixes its place, matching ORDER BY MIN(seq) in
            // reactions().
            if (counts[emoji]++ == 0) order.push_back(emoji);
            mine[s.integer(1)].push_back(std::move(emoji));
        }
    }
    ReactionViews views;
    views.others = json::array();
    std::unordered_map<std::string, std::size_t> slot;  // emoji → place in the list
    for (const auto& emoji : order) {
        slot[emoji] = views.others.size();
        views.others.push_back({{"emoji_name", emoji}, {"count", counts[emoji]}, {"reacted_by_me", false}});
    }
    for (const auto& [user, emojis] : mine) {
        json list = views.others;
        // slot maps each emoji to its index in others, so marking needs no search.
        for (const auto& emoji : emojis) list[slot[emoji]]["reacted_by_me"] = true;
        views.reactors.emplace(user, std::move(list));
    }
    return views;
}

// When no emoji is given, ?2 IS NULL turns the emoji filter off. GROUP BY lists each user once,
// placed by their earliest reaction.
json Store::reaction_users(Id message, const std::optional<std::string>& emoji) {
    auto s = db_.prepare(
        "SELECT u.username, u.discriminator FROM reactions r JOIN users u ON u.id = r.user_id "
        "WHERE r.message_id = ?1 AND (?2 IS NULL OR r.emoji = ?2) GROUP BY u.id ORDER BY MIN(r.seq)");
    if (emoji)
        s.bind(message, *emoji);
    else
        s.bind(message, Null{});
    json out = json::array();
    while (s.step()) out.push_back({{"username", s.text(0)}, {"discriminator", s.text(1)}});
    return out;
}

}  // namespace zelvo::store
