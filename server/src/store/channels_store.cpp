// Channels: listing by visibility, creation, changes and ordering.
#include <algorithm>

#include "store/store.h"

namespace zelvo::store {

namespace {
// channel_row reads these columns by position, so the order here and the indexes there must stay
// in step.
constexpr const char* kChannelSelect =
    "SELECT id, server_id, name, channel_type, position, topic, slowmode_seconds, is_nsfw, allowed_role_id "
    "FROM channels ";

// A NULL topic or allowed_role_id leaves the optional empty.
ChannelInfo channel_row(const Stmt& s) {
    ChannelInfo c;
    c.id = s.integer(0);
    c.server_id = s.integer(1);
    c.name = s.text(2);
    c.channel_type = s.text(3);
    c.position = s.integer(4);
    c.topic = s.opt_text(5);
    c.slowmode_seconds = s.integer(6);
    c.is_nsfw = s.integer(7) != 0;
    if (!s.is_null(8)) c.allowed_role_id = s.integer(8);
    return c;
}
}  // namespace

std::optional<ChannelInfo> Store::channel(Id id) {
    auto s = db_.prepare(std::string(kChannelSelect) + "WHERE id = ?");
    s.bind(id);
    if (!s.step()) return std::nullopt;
    return channel_row(s);
}

json Store::channel_json(const ChannelInfo& c) {
    return {{"id", id_text(c.id)},
            {"server_id", id_text(c.server_id)},
            {"name", c.name},
            {"channel_type", c.channel_type},
            {"position", c.position},
            {"topic", c.topic ? json(*c.topic) : json(nullptr)},
            {"slowmode_seconds", c.slowmode_seconds},
            {"is_nsfw", c.is_nsfw},
            {"allowed_role_id", c.allowed_role_id ? json(id_text(*c.allowed_role_id)) : json(nullptr)}};
}

// Membership comes first. A channel with no role restriction is open to every member, otherwise
// only to the owner and to holders of that role.
bool Store::can_see(const ChannelInfo& c, Id user) {
    if (!is_member(c.server_id, user)) return false;
    if (!c.allowed_role_id) return true;
    // The owner administers every channel, private ones included.
    if (server_owner(c.server_id) == user) return true;
    return has_role(c.server_id, user, *c.allowed_role_id);
}

// The scoped block resets the read before can_see runs its own queries for each channel.
json Store::visible_channels(Id server, Id user) {
    std::vector<ChannelInfo> list;
    {
        auto s = db_.prepare(std::string(kChannelSelect) + "WHERE server_id = ? ORDER BY position, id");
        s.bind(server);
        while (s.step()) list.push_back(channel_row(s));
    }
    json out = json::array();
    for (const auto& c : list)
        if (can_see(c, user)) out.push_back(channel_json(c));
    return out;
}

Id Store::create_channel(Id server, const std::string& name, const std::string& type,
                         const std::optional<Id>& allowed_role) {
    // The position is worked out inside the insert: one past the server's highest, or 0 for its
    // first channel. ?1 is reused in the subquery.
    auto s = db_.prepare(
        "INSERT INTO channels (server_id, name, channel_type, position, allowed_role_id) "
        "VALUES (?1, ?2, ?3, (SELECT COALESCE(MAX(position) + 1, 0) FROM channels WHERE server_id = ?1), "
        "?4)");
    // An absent role is bound as SQL NULL.
    if (allowed_role)
        s.bind(server, name, type, *allowed_role).run();
    else
        s.bind(server, name, type, Null{}).run();
    return db_.last_insert_id();
}

void Store::update_channel(const ChannelInfo& c) {
    auto s = db_.prepare(
        "UPDATE channels SET name = ?, topic = ?, slowmode_seconds = ?, is_nsfw = ?, allowed_role_id = ? "
        "WHERE id = ?");
    if (c.allowed_role_id)
        s.bind(c.name, c.topic, c.slowmode_seconds, c.is_nsfw, *c.allowed_role_id, c.id).run();
    else
        s.bind(c.name, c.topic, c.slowmode_seconds, c.is_nsfw, Null{}, c.id).run();
}

// Rebuilds the whole order. With A, B, C and A moved to 5, removal leaves B, C, the target is
// clamped to 2, giving B, C, A. Positions are then rewritten as 0 to 2 in one transaction, which
// also clears any earlier gaps or ties.
void Store::move_channel(const ChannelInfo& c, std::int64_t position) {
    std::vector<Id> order;
    {
        auto s = db_.prepare("SELECT id FROM channels WHERE server_id = ? ORDER BY position, id");
        s.bind(c.server_id);
        while (s.step()) order.push_back(s.integer(0));
    }
    order.erase(std::remove(order.begin(), order.end(), c.id), order.end());
    auto at = std::clamp<std::int64_t>(position, 0, static_cast<std::int64_t>(order.size()));
    order.insert(order.begin() + at, c.id);
    Transaction tx(db_);
    for (std::size_t i = 0; i < order.size(); ++i)
        db_.prepare("UPDATE channels SET position = ? WHERE id = ?")
            .bind(static_cast<std::int64_t>(i), order[i])
            .run();
    tx.commit();
}

void Store::delete_channel(Id id) { db_.prepare("DELETE FROM channels WHERE id = ?").bind(id).run(); }

// The same rule as can_see, in SQL: a NULL role passes every member, otherwise only the owner and
// holders of that role.
std::vector<Id> Store::channel_audience(const ChannelInfo& c) {
    auto s = db_.prepare(
        "SELECT m.user_id FROM members m JOIN servers sv ON sv.id = m.server_id WHERE m.server_id = ?1 "
        "AND (?2 IS NULL OR m.user_id = sv.owner_id OR EXISTS (SELECT 1 FROM member_roles mr "
        "WHERE mr.server_id = ?1 AND mr.user_id = m.user_id AND mr.role_id = ?2))");
    if (c.allowed_role_id)
        s.bind(c.server_id, *c.allowed_role_id);
    else
        s.bind(c.server_id, Null{});
    std::vector<Id> out;
    while (s.step()) out.push_back(s.integer(0));
    return out;
}

}  // namespace zelvo::store
