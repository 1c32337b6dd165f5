// Friends, friend requests, blocks and direct conversations.
#include "store/clock.h"
#include "store/store.h"

namespace zelvo::store {

namespace {
// Reads rows whose columns 0 to 2 are a user's id, username and discriminator, and turns each into
// an object with the id as text; a statement with no rows gives an empty array.
json user_list(Stmt& s) {
    json out = json::array();
    while (s.step())
        out.push_back({{"id", id_text(s.integer(0))}, {"username", s.text(1)}, {"discriminator", s.text(2)}});
    return out;
}

// Column order 0 to 6 is the request id, then the requester's id, username and discriminator, then
// the recipient's. request_row reads the columns by these positions, so the two must change
// together. Each caller appends its own WHERE clause, which is why the text ends in a space.
constexpr const char* kRequestSelect =
    "SELECT fr.id, a.id, a.username, a.discriminator, b.id, b.username, b.discriminator "
    "FROM friend_requests fr JOIN users a ON a.id = fr.requester_id JOIN users b ON b.id = fr.recipient_id ";

json request_row(const Stmt& s) {
    return {{"id", id_text(s.integer(0))},           {"requester_id", id_text(s.integer(1))},
            {"requester_username", s.text(2)},       {"requester_discriminator", s.text(3)},
            {"recipient_id", id_text(s.integer(4))}, {"recipient_username", s.text(5)},
            {"recipient_discriminator", s.text(6)}};
}
}  // namespace

// Checks one direction only, the row (a, b). make_friends writes both directions and remove_friend
// deletes both, so either order gives the same answer for pairs made and removed through them.
bool Store::are_friends(Id a, Id b) {
    auto s = db_.prepare("SELECT 1 FROM friends WHERE user_id = ? AND friend_id = ?");
    s.bind(a, b);
    return s.step();
}

std::vector<Id> Store::friend_ids(Id user) {
    auto s = db_.prepare("SELECT friend_id FROM friends WHERE user_id = ?");
    s.bind(user);
    std::vector<Id> out;
    while (s.step()) out.push_back(s.integer(0));
    return out;
}

json Store::friends(Id user) {
    auto s = db_.prepare(
        "SELECT u.id, u.username, u.discriminator FROM friends f JOIN users u ON u.id = f.friend_id "
        "WHERE f.user_id = ? ORDER BY lower(u.username), u.discriminator");
    s.bind(user);
    return user_list(s);
}

// The one bound value fills both ?1 slots. The list therefore holds requests the user sent and
// requests the user received, oldest id first.
json Store::friend_requests(Id user) {
    auto s = db_.prepare(std::string(kRequestSelect) +
                         "WHERE fr.requester_id = ?1 OR fr.recipient_id = ?1 ORDER BY fr.id");
    s.bind(user);
    json out = json::array();
    while (s.step()) out.push_back(request_row(s));
    return out;
}

std::optional<json> Store::friend_request(Id request) {
    auto s = db_.prepare(std::string(kRequestSelect) + "WHERE fr.id = ?");
    s.bind(request);
    if (!s.step()) return std::nullopt;
    return request_row(s);
}

// Directional: a request from 3 to 7 is found by (3, 7) but not by (7, 3). Callers that care about
// both directions must ask twice.
std::optional<Id> Store::request_between(Id from, Id to) {
    auto s = db_.prepare("SELECT id FROM friend_requests WHERE requester_id = ? AND recipient_id = ?");
    s.bind(from, to);
    if (!s.step()) return std::nullopt;
    return s.integer(0);
}

// Returns the new request's id, which is read from the connection right after the insert.
Id Store::create_friend_request(Id from, Id to, std::int64_t now) {
    db_.prepare("INSERT INTO friend_requests (requester_id, recipient_id, created_at) VALUES (?, ?, ?)")
        .bind(from, to, iso_time(now))
        .run();
    return db_.last_insert_id();
}

void Store::delete_friend_request(Id request) {
    db_.prepare("DELETE FROM friend_requests WHERE id = ?").bind(request).run();
}

// The transaction makes the two friendship rows and the removal of any pending request between the
// pair take effect together. INSERT OR IGNORE lets a repeated call leave a single row in each
// direction.
void Store::make_friends(Id a, Id b) {
    Transaction tx(db_);
    db_.prepare("INSERT OR IGNORE INTO friends (user_id, friend_id) VALUES (?, ?)").bind(a, b).run();
    db_.prepare("INSERT OR IGNORE INTO friends (user_id, friend_id) VALUES (?, ?)").bind(b, a).run();
    db_.prepare(
           "DELETE FROM friend_requests WHERE (requester_id = ?1 AND recipient_id = ?2) OR "
           "(requester_id = ?2 AND recipient_id = ?1)")
        .bind(a, b)
        .run();
    tx.commit();
}

void Store::remove_friend(Id a, Id b) {
    // Removes both directions in one statement. Pending requests and blocks are left as they are.
    db_.prepare(
           "DELETE FROM friends WHERE (user_id = ?1 AND friend_id = ?2) OR (user_id = ?2 AND friend_id = ?1)")
        .bind(a, b)
        .run();
}

// Both numbered parameters come from the two bound values, so a block by either user matches.
bool Store::blocked_either_way(Id a, Id b) {
    auto s = db_.prepare(
        "SELECT 1 FROM blocks WHERE (user_id = ?1 AND blocked_id = ?2) OR (user_id = ?2 AND blocked_id = "
        "?1)");
    s.bind(a, b);
    return s.step();
}

// Inside one transaction, the block is recorded, any friendship in both directions ends, and
// pending requests either way are dropped. remove_friend runs its delete on the same connection
// inside this transaction. unblock removes only the block row and restores none of this.
void Store::block(Id user, Id target) {
    Transaction tx(db_);
    db_.prepare("INSERT OR IGNORE INTO blocks (user_id, blocked_id) VALUES (?, ?)").bind(user, target).run();
    remove_friend(user, target);
    db_.prepare(
           "DELETE FROM friend_requests WHERE (requester_id = ?1 AND recipient_id = ?2) OR "
           "(requester_id = ?2 AND recipient_id = ?1)")
        .bind(user, target)
        .run();
    tx.commit();
}

void Store::unblock(Id user, Id target) {
    db_.prepare("DELETE FROM blocks WHERE user_id = ? AND blocked_id = ?").bind(user, target).run();
}

json Store::blocks(Id user) {
    auto s = db_.prepare(
        "SELECT u.id, u.username, u.discriminator FROM blocks b JOIN users u ON u.id = b.blocked_id "
        "WHERE b.user_id = ? ORDER BY lower(u.username), u.discriminator");
    s.bind(user);
    return user_list(s);
}

// Returns nullopt for an unknown id. The name column is JSON null when empty in the database. For
// kind "dm", the friend fields describe the first member other than the viewer. If there is no
// such member, those fields are absent.
std::optional<json> Store::dm(Id dm, Id viewer) {
    auto s = db_.prepare("SELECT kind, name FROM dms WHERE id = ?");
    s.bind(dm);
    if (!s.step()) return std::nullopt;
    json out = {
        {"id", id_text(dm)}, {"kind", s.text(0)}, {"name", s.is_null(1) ? json(nullptr) : json(s.text(1))}};
    if (out["kind"] == "dm") {
        auto o = db_.prepare(
            "SELECT u.id, u.username, u.discriminator FROM dm_members m JOIN users u ON u.id = m.user_id "
            "WHERE m.dm_id = ? AND m.user_id <> ?");
        o.bind(dm, viewer);
        if (o.step()) {
            out["friend_id"] = id_text(o.integer(0));
            out["friend_username"] = o.text(1);
            out["friend_discriminator"] = o.text(2);
        }
    }
    return out;
}

// The conversation ids are collected inside the inner block, so the listing statement is finished
// before each dm() call runs its own queries. Ids that dm() no longer finds are skipped.
json Store::dms(Id user) {
    std::vector<Id> ids;
    {
        auto s = db_.prepare("SELECT dm_id FROM dm_members WHERE user_id = ? ORDER BY dm_id");
        s.bind(user);
        while (s.step()) ids.push_back(s.integer(0));
    }
    json out = json::array();
    for (Id id : ids)
        if (auto d = dm(id, user)) out.push_back(std::move(*d));
    return out;
}

// The pair key puts the smaller id first, so (7, 3) and (3, 7) both look up "3:7".
// create_direct_dm builds the same key.
std::optional<Id> Store::direct_dm(Id a, Id b) {
    auto s = db_.prepare("SELECT id FROM dms WHERE pair_key = ?");
    s.bind(id_text(std::min(a, b)) + ":" + id_text(std::max(a, b)));
    if (!s.step()) return std::nullopt;
    return s.integer(0);
}

Id Store::create_direct_dm(Id a, Id b, std::int64_t now) {
    Transaction tx(db_);
    // Records `a` as owner and stores the ordered pair key that direct_dm searches for. Both
    // members are added in the same transaction.
    db_.prepare("INSERT INTO dms (kind, name, owner_id, pair_key, created_at) VALUES ('dm', NULL, ?, ?, ?)")
        .bind(a, id_text(std::min(a, b)) + ":" + id_text(std::max(a, b)), iso_time(now))
        .run();
    Id id = db_.last_insert_id();
    db_.prepare("INSERT INTO dm_members (dm_id, user_id) VALUES (?, ?)").bind(id, a).run();
    db_.prepare("INSERT INTO dm_members (dm_id, user_id) VALUES (?, ?)").bind(id, b).run();
    tx.commit();
    return id;
}

Id Store::create_group_dm(Id owner, const std::optional<std::string>& name, const std::vector<Id>& members,
                          std::int64_t now) {
    Transaction tx(db_);
    db_.prepare(
           "INSERT INTO dms (kind, name, owner_id, pair_key, created_at) VALUES ('group', ?, ?, NULL, ?)")
        .bind(name, owner, iso_time(now))
        .run();
    Id id = db_.last_insert_id();
    // INSERT OR IGNORE collapses duplicates. With owner 5 and members {5, 8, 8}, the conversation
    // ends up with exactly two members, 5 and 8.
    db_.prepare("INSERT OR IGNORE INTO dm_members (dm_id, user_id) VALUES (?, ?)").bind(id, owner).run();
    for (Id m : members)
        db_.prepare("INSERT OR IGNORE INTO dm_members (dm_id, user_id) VALUES (?, ?)").bind(id, m).run();
    tx.commit();
    return id;
}

bool Store::in_dm(Id dm, Id user) {
    auto s = db_.prepare("SELECT 1 FROM dm_members WHERE dm_id = ? AND user_id = ?");
    s.bind(dm, user);
    return s.step();
}

std::vector<Id> Store::dm_member_ids(Id dm) {
    auto s = db_.prepare("SELECT user_id FROM dm_members WHERE dm_id = ? ORDER BY user_id");
    s.bind(dm);
    std::vector<Id> out;
    while (s.step()) out.push_back(s.integer(0));
    return out;
}

// Returns the 100 newest messages, newest first. Older ones cannot be reached through this call.
json Store::dm_messages(Id dm) {
    auto s = db_.prepare(
        "SELECT id, author_id, content, created_at FROM dm_messages WHERE dm_id = ? ORDER BY id DESC LIMIT "
        "100");
    s.bind(dm);
    json out = json::array();
    while (s.step())
        out.push_back({{"id", id_text(s.integer(0))},
                       {"dm_id", id_text(dm)},
                       {"author_id", id_text(s.integer(1))},
                       {"content", s.text(2)},
                       {"created_at", s.text(3)}});
    return out;
}

// The returned object uses the same timestamp text that was stored, and the id of the row just
// inserted.
json Store::add_dm_message(Id dm, Id author, const std::string& content, std::int64_t now) {
    auto created = iso_time(now);
    db_.prepare("INSERT INTO dm_messages (dm_id, author_id, content, created_at) VALUES (?, ?, ?, ?)")
        .bind(dm, author, content, created)
        .run();
    return {{"id", id_text(db_.last_insert_id())},
            {"dm_id", id_text(dm)},
            {"author_id", id_text(author)},
            {"content", content},
            {"created_at", created}};
}

}  // namespace zelvo::store
