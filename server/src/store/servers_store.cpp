// Servers, roles, members and invites.
#include "store/clock.h"
#include "store/store.h"

namespace zelvo::store {

namespace {
// The column as text, or JSON null when the column is NULL.
json opt(const Stmt& s, int column) { return s.is_null(column) ? json(nullptr) : json(s.text(column)); }

// Expects the column order id, name, description, icon_url, banner_url, owner_id, as servers_of
// and server select it.
json server_row(const Stmt& s) {
    return {{"id", id_text(s.integer(0))}, {"name", s.text(1)},       {"description", opt(s, 2)},
            {"icon_url", opt(s, 3)},       {"banner_url", opt(s, 4)}, {"owner_id", id_text(s.integer(5))}};
}

// Returns nullopt both when the key is missing and when it holds null. A present non-string value
// makes get throw.
std::optional<std::string> text_member(const json& j, const char* key) {
    if (!j.contains(key) || j[key].is_null()) return std::nullopt;
    return j[key].get<std::string>();
}

// Collects column 0 of every remaining row.
std::vector<Id> ids(Stmt& s) {
    std::vector<Id> out;
    while (s.step()) out.push_back(s.integer(0));
    return out;
}
}  // namespace

// Servers the user belongs to, in the order the user joined them, with ties broken by server id.
json Store::servers_of(Id user) {
    auto s = db_.prepare(
        "SELECT s.id, s.name, s.description, s.icon_url, s.banner_url, s.owner_id FROM servers s "
        "JOIN members m ON m.server_id = s.id WHERE m.user_id = ? ORDER BY m.joined_at, s.id");
    s.bind(user);
    json out = json::array();
    while (s.step()) out.push_back(server_row(s));
    return out;
}

// Returns nullopt for an unknown id.
std::optional<json> Store::server(Id id) {
    auto s =
        db_.prepare("SELECT id, name, description, icon_url, banner_url, owner_id FROM servers WHERE id = ?");
    s.bind(id);
    if (!s.step()) return std::nullopt;
    return server_row(s);
}

std::optional<Id> Store::server_owner(Id id) {
    auto s = db_.prepare("SELECT owner_id FROM servers WHERE id = ?");
    s.bind(id);
    if (!s.step()) return std::nullopt;
    return s.integer(0);
}

// One transaction creates the server, its @everyone role at position 0, the owner's membership and
// a first text channel at position 0, so all four appear together or not at all.
Id Store::create_server(Id owner, const std::string& name, std::int64_t now) {
    Transaction tx(db_);
    db_.prepare("INSERT INTO servers (name, owner_id, created_at) VALUES (?, ?, ?)")
        .bind(name, owner, iso_time(now))
        .run();
    // Taken before the other inserts, which would move last_insert_id.
    Id id = db_.last_insert_id();
    db_.prepare("INSERT INTO roles (server_id, name, color, position) VALUES (?, '@everyone', NULL, 0)")
        .bind(id)
        .run();
    db_.prepare("INSERT INTO members (server_id, user_id, joined_at) VALUES (?, ?, ?)")
        .bind(id, owner, iso_time(now))
        .run();
    db_.prepare(
           "INSERT INTO channels (server_id, name, channel_type, position) VALUES (?, 'общий', 'text', 0)")
        .bind(id)
        .run();
    tx.commit();
    return id;
}

// Every column is overwritten. A description, icon_url or banner_url that is missing or null in sv
// becomes NULL, and a missing name makes at throw.
void Store::update_server(Id id, const json& sv) {
    db_.prepare("UPDATE servers SET name = ?, description = ?, icon_url = ?, banner_url = ? WHERE id = ?")
        .bind(sv.at("name").get<std::string>(), text_member(sv, "description"), text_member(sv, "icon_url"),
              text_member(sv, "banner_url"), id)
        .run();
}

// The schema cascades the delete to roles, members, invites and channels, and through channels to
// their messages.
void Store::delete_server(Id id) { db_.prepare("DELETE FROM servers WHERE id = ?").bind(id).run(); }

bool Store::is_member(Id server, Id user) {
    auto s = db_.prepare("SELECT 1 FROM members WHERE server_id = ? AND user_id = ?");
    s.bind(server, user);
    return s.step();
}

// INSERT OR IGNORE keeps an existing membership and its original joined_at.
void Store::add_member(Id server, Id user, std::int64_t now) {
    db_.prepare("INSERT OR IGNORE INTO members (server_id, user_id, joined_at) VALUES (?, ?, ?)")
        .bind(server, user, iso_time(now))
        .run();
}

// Number of servers the user belongs to; 0 if the query yields no row.
int Store::server_count(Id user) {
    auto s = db_.prepare("SELECT count(*) FROM members WHERE user_id = ?");
    s.bind(user);
    return s.step() ? static_cast<int>(s.integer(0)) : 0;
}

std::vector<Id> Store::member_ids(Id server) {
    auto s = db_.prepare("SELECT user_id FROM members WHERE server_id = ?");
    s.bind(server);
    return ids(s);
}

// Everyone who shares at least one server with the user, each listed once, the user excluded.
std::vector<Id> Store::co_member_ids(Id user) {
    auto s = db_.prepare(
        "SELECT DISTINCT o.user_id FROM members m JOIN members o ON o.server_id = m.server_id "
        "WHERE m.user_id = ?1 AND o.user_id <> ?1");
    s.bind(user);
    return ids(s);
}

// When a equals b, this is true whenever a belongs to any server.
bool Store::share_server(Id a, Id b) {
    auto s = db_.prepare(
        "SELECT 1 FROM members m JOIN members o ON o.server_id = m.server_id "
        "WHERE m.user_id = ? AND o.user_id = ? LIMIT 1");
    s.bind(a, b);
    return s.step();
}

// A role is in use when some channel limits access to it through allowed_role_id.
bool Store::role_in_use(Id role) {
    auto s = db_.prepare("SELECT 1 FROM channels WHERE allowed_role_id = ? LIMIT 1");
    s.bind(role);
    return s.step();
}

json Store::roles(Id server) {
    auto s = db_.prepare("SELECT id, name, color FROM roles WHERE server_id = ? ORDER BY position, id");
    s.bind(server);
    json out = json::array();
    while (s.step())
        out.push_back({{"id", id_text(s.integer(0))}, {"name", s.text(1)}, {"color", opt(s, 2)}});
    return out;
}

std::optional<json> Store::role(Id server, Id role) {
    auto s = db_.prepare("SELECT id, name, color FROM roles WHERE server_id = ? AND id = ?");
    s.bind(server, role);
    if (!s.step()) return std::nullopt;
    return json{{"id", id_text(s.integer(0))}, {"name", s.text(1)}, {"color", opt(s, 2)}};
}

// position is one past the server's highest, so with only @everyone at 0 the first new role gets
// 1. Returns the new role's id.
Id Store::create_role(Id server, const std::string& name, const std::optional<std::string>& color) {
    db_.prepare(
           "INSERT INTO roles (server_id, name, color, position) "
           "VALUES (?1, ?2, ?3, (SELECT COALESCE(MAX(position), 0) + 1 FROM roles WHERE server_id = ?1))")
        .bind(server, name, color)
        .run();
    return db_.last_insert_id();
}

void Store::update_role(Id role, const std::string& name, const std::optional<std::string>& color) {
    db_.prepare("UPDATE roles SET name = ?, color = ? WHERE id = ?").bind(name, color, role).run();
}

// The schema cascades member_roles rows and sets allowed_role_id to NULL on channels that used
// this role.
void Store::delete_role(Id role) { db_.prepare("DELETE FROM roles WHERE id = ?").bind(role).run(); }

bool Store::has_role(Id server, Id user, Id role) {
    auto s = db_.prepare("SELECT 1 FROM member_roles WHERE server_id = ? AND user_id = ? AND role_id = ?");
    s.bind(server, user, role);
    return s.step();
}

// Repeating an assignment is ignored thanks to the primary key.
void Store::assign_role(Id server, Id user, Id role) {
    db_.prepare("INSERT OR IGNORE INTO member_roles (server_id, user_id, role_id) VALUES (?, ?, ?)")
        .bind(server, user, role)
        .run();
}

void Store::remove_role(Id server, Id user, Id role) {
    db_.prepare("DELETE FROM member_roles WHERE server_id = ? AND user_id = ? AND role_id = ?")
        .bind(server, user, role)
        .run();
}

// Two queries. The first lists members in join order. The second reads all of the server's role
// assignments, sorted by role position, and appends each to its member's role_ids so every list
// comes out in role order.
json Store::members(Id server) {
    auto s = db_.prepare(
        "SELECT u.id, u.username, u.discriminator, m.nickname, u.avatar_url, m.avatar_url, m.server_muted, "
        "m.server_deafened FROM members m JOIN users u ON u.id = m.user_id WHERE m.server_id = ? "
        "ORDER BY m.joined_at, u.id");
    s.bind(server);
    json out = json::array();
    while (s.step())
        out.push_back({{"user_id", id_text(s.integer(0))},
                       {"username", s.text(1)},
                       {"discriminator", s.text(2)},
                       {"nickname", opt(s, 3)},
                       {"avatar_url", opt(s, 4)},
                       {"member_avatar_url", opt(s, 5)},
                       {"role_ids", json::array()},
                       {"server_muted", s.integer(6) != 0},
                       {"server_deafened", s.integer(7) != 0}});
    auto r = db_.prepare(
        "SELECT mr.user_id, mr.role_id FROM member_roles mr JOIN roles ro ON ro.id = mr.role_id "
        "WHERE mr.server_id = ? ORDER BY ro.position, ro.id");
    r.bind(server);
    while (r.step()) {
        auto user = id_text(r.integer(0));
        // Linear search per assignment, matched on the text user id.
        for (auto& m : out)
            if (m["user_id"] == user) m["role_ids"].push_back(id_text(r.integer(1)));
    }
    return out;
}

// A non-member gets both fields as null rather than an error.
json Store::member_profile(Id server, Id user) {
    auto s = db_.prepare("SELECT nickname, avatar_url FROM members WHERE server_id = ? AND user_id = ?");
    s.bind(server, user);
    if (!s.step()) return {{"nickname", nullptr}, {"avatar_url", nullptr}};
    return {{"nickname", opt(s, 0)}, {"avatar_url", opt(s, 1)}};
}

// As in update_server, a key that is missing or null in p clears the field.
void Store::update_member_profile(Id server, Id user, const json& p) {
    db_.prepare("UPDATE members SET nickname = ?, avatar_url = ? WHERE server_id = ? AND user_id = ?")
        .bind(text_member(p, "nickname"), text_member(p, "avatar_url"), server, user)
        .run();
}

// An unknown member matches no row, and nothing changes.
void Store::set_voice_state(Id server, Id user, bool muted, bool deafened) {
    db_.prepare(
           "UPDATE members SET server_muted = ?, server_deafened = ? WHERE server_id = ? AND user_id = ?")
        .bind(muted, deafened, server, user)
        .run();
}

// code is the primary key, so the database rejects a repeated code.
void Store::create_invite(const std::string& code, Id server, Id creator, std::int64_t now) {
    db_.prepare("INSERT INTO invites (code, server_id, creator_id, created_at) VALUES (?, ?, ?, ?)")
        .bind(code, server, creator, iso_time(now))
        .run();
}

// Returns nullopt when no invite has this code.
std::optional<Id> Store::invite_server(const std::string& code) {
    auto s = db_.prepare("SELECT server_id FROM invites WHERE code = ?");
    s.bind(code);
    if (!s.step()) return std::nullopt;
    return s.integer(0);
}

}  // namespace zelvo::store
