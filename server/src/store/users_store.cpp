// Users, profiles, presence and mention counts.
#include <algorithm>

#include "store/store.h"

namespace zelvo::store {

namespace {
// A NULL column becomes JSON null; any other value is read as text.
json opt(const Stmt& s, int column) { return s.is_null(column) ? json(nullptr) : json(s.text(column)); }

// True when `content` names `username` as "@username" not followed by more name characters.
bool mentions_name(const std::string& content, const std::string& username) {
    // The search resumes at pos + 1, so every occurrence is tried. For "ann", the text "@annabel
    // @ann." is rejected at the first occurrence because 'a' follows it. It is accepted at the
    // second because '.' is not in the list. End of text, spaces and commas also end the name.
    // Bytes of 0x80 and above count as name characters, so a name followed by a UTF-8 letter does
    // not match.
    std::string needle = "@" + username;
    for (auto pos = content.find(needle); pos != std::string::npos; pos = content.find(needle, pos + 1)) {
        auto end = pos + needle.size();
        if (end == content.size()) return true;
        unsigned char next = static_cast<unsigned char>(content[end]);
        if (!(std::isalnum(next) || next == '_' || next == '.' || next == '-' || next >= 0x80)) return true;
    }
    return false;
}
}  // namespace

std::optional<json> Store::user(Id id) {
    auto s = db_.prepare(
        "SELECT id, username, discriminator, email, avatar_url, banner_url, bio FROM users WHERE id = ?");
    s.bind(id);
    if (!s.step()) return std::nullopt;
    return json{{"id", id_text(s.integer(0))},
                {"username", s.text(1)},
                {"discriminator", s.text(2)},
                {"email", s.text(3)},
                {"avatar_url", opt(s, 4)},
                {"banner_url", opt(s, 5)},
                {"bio", opt(s, 6)}};
}

// Unlike user(), this omits the email, answers only for verified users, and adds server_count.
std::optional<json> Store::user_profile(Id id) {
    auto s = db_.prepare(
        "SELECT id, username, discriminator, avatar_url, banner_url, bio, created_at, status FROM users "
        "WHERE id = ? AND verified = 1");
    s.bind(id);
    if (!s.step()) return std::nullopt;
    json out = {{"id", id_text(s.integer(0))}, {"username", s.text(1)},   {"discriminator", s.text(2)},
                {"avatar_url", opt(s, 3)},     {"banner_url", opt(s, 4)}, {"bio", opt(s, 5)},
                {"created_at", s.text(6)},     {"status", s.text(7)}};
    out["server_count"] = server_count(id);
    return out;
}

bool Store::user_exists(Id id) {
    auto s = db_.prepare("SELECT 1 FROM users WHERE id = ? AND verified = 1");
    s.bind(id);
    return s.step();
}

// No check on verified, so unverified accounts also resolve.
std::optional<std::string> Store::username(Id id) {
    auto s = db_.prepare("SELECT username FROM users WHERE id = ?");
    s.bind(id);
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

std::optional<Id> Store::user_by_tag(const std::string& username, const std::string& discriminator) {
    auto s = db_.prepare("SELECT id FROM users WHERE username = ? AND discriminator = ? AND verified = 1");
    s.bind(username, discriminator);
    if (!s.step()) return std::nullopt;
    return s.integer(0);
}

// username and discriminator are required, and at() throws if either is missing. For the other
// three fields, an absent key and JSON null both store NULL, which clears the column.
void Store::update_user(Id id, const json& u) {
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (!u.contains(key) || u[key].is_null()) return std::nullopt;
        return u[key].get<std::string>();
    };
    db_.prepare(
           "UPDATE users SET username = ?, discriminator = ?, avatar_url = ?, banner_url = ?, bio = ? WHERE "
           "id = ?")
        .bind(u.at("username").get<std::string>(), u.at("discriminator").get<std::string>(),
              text("avatar_url"), text("banner_url"), text("bio"), id)
        .run();
}

// An unknown id returns the default Presence: "online", no activity, not streaming.
Presence Store::presence(Id id) {
    auto s = db_.prepare("SELECT status, activity_name, streaming FROM users WHERE id = ?");
    s.bind(id);
    Presence p;
    if (s.step()) p = Presence{s.text(0), s.opt_text(1), s.integer(2) != 0};
    return p;
}

void Store::set_presence(Id id, const Presence& p) {
    db_.prepare("UPDATE users SET status = ?, activity_name = ?, streaming = ? WHERE id = ?")
        .bind(p.status, p.activity_name, p.streaming, id)
        .run();
}

// An unknown user gets an empty name, and only the "<@id>" tag can then count.
json Store::mention_counts(Id user) {
    auto name = username(user).value_or("");
    std::string tag = "<@" + id_text(user) + ">";
    // Candidates by a cheap text test; the exact name rule is checked below.
    auto s = db_.prepare(
        "SELECT m.channel_id, m.content FROM messages m "
        "JOIN channels c ON c.id = m.channel_id "
        "JOIN members mb ON mb.server_id = c.server_id AND mb.user_id = ?1 "
        "JOIN servers sv ON sv.id = c.server_id "
        "LEFT JOIN read_marks r ON r.user_id = ?1 AND r.channel_id = m.channel_id "
        "WHERE m.author_id <> ?1 AND m.id > COALESCE(r.last_message_id, 0) "
        "AND (instr(m.content, ?2) > 0 OR instr(m.content, ?3) > 0) "
        "AND (c.allowed_role_id IS NULL OR sv.owner_id = ?1 OR EXISTS (SELECT 1 FROM member_roles mr "
        "WHERE mr.server_id = c.server_id AND mr.user_id = ?1 AND mr.role_id = c.allowed_role_id)) "
        "ORDER BY m.channel_id");
    // The SQL keeps only messages that are not the user's own, that come after the user's read
    // mark (0 when there is none), that are in servers the user belongs to, and that are in
    // channels the user can see. A channel is visible when it is unrestricted, when the user owns
    // the server, or when the user holds its role. Rows come grouped by channel.
    s.bind(user, tag, "@" + name);
    json out = json::array();
    // current = 0 marks "no channel yet", so the first flush adds nothing. A channel whose
    // candidates all fail the exact test is left out. For example, "<@9> hi" and "@annabel" for
    // user 9 named ann give that channel a count of 1.
    Id current = 0;
    int count = 0;
    auto flush = [&] {
        if (current != 0 && count > 0) out.push_back({{"channel_id", id_text(current)}, {"count", count}});
    };
    while (s.step()) {
        Id channel = s.integer(0);
        if (channel != current) {
            flush();
            current = channel;
            count = 0;
        }
        std::string content = s.text(1);
        if (content.find(tag) != std::string::npos || (!name.empty() && mentions_name(content, name)))
            ++count;
    }
    // Emits the last channel's count, which the loop never flushes.
    flush();
    return out;
}

}  // namespace zelvo::store
