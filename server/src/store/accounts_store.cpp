// Accounts, verification codes, password resets and login sessions.
#include <sodium.h>

#include "store/clock.h"
#include "store/migrations.h"
#include "store/store.h"

namespace zelvo::store {

// Accepts 1 to 18 decimal digits only, which keeps the value below 10^18. Leading zeros are
// allowed, so "0042" gives 42, but "0" or "000" give nullopt because the result must be positive.
std::optional<Id> parse_id(const std::string& text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    Id value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value > 0 ? std::optional<Id>(value) : std::nullopt;
}

Store::Store(const std::string& path) : db_(path) { migrate(db_); }

// The integer verified column becomes a bool, and nullopt means no user has exactly this email.
std::optional<UserAuth> Store::auth_by_email(const std::string& email) {
    auto s = db_.prepare("SELECT id, password_hash, verified FROM users WHERE email = ?");
    s.bind(email);
    if (!s.step()) return std::nullopt;
    return UserAuth{s.integer(0), s.text(1), s.integer(2) != 0};
}

// Builds a table of the tags 1 to 9999 already used with this username, then picks a free one.
// Stored tags that are not digits, are "0000", or are 10000 or more are ignored.
std::optional<std::string> Store::free_discriminator(const std::string& username) {
    std::vector<bool> taken(10000, false);
    auto s = db_.prepare("SELECT discriminator FROM users WHERE username = ?");
    s.bind(username);
    int count = 0;
    while (s.step()) {
        auto d = parse_id(s.text(0));
        // The taken check keeps a repeated tag from being counted twice, so count is the number of
        // distinct tags in use and 9999 means none is left.
        if (d && *d < 10000 && !taken[static_cast<std::size_t>(*d)]) {
            taken[static_cast<std::size_t>(*d)] = true;
            ++count;
        }
    }
    if (count >= 9999) return std::nullopt;
    // Random start, then the next free one: a tag says nothing about sign-up order.
    auto start = static_cast<int>(randombytes_uniform(9999)) + 1;
    for (int k = 0; k < 9999; ++k) {
        // Wraps within 1 to 9999: from start 9998 the tries run 9998, 9999, 1, 2.
        int d = (start - 1 + k) % 9999 + 1;
        if (!taken[static_cast<std::size_t>(d)]) {
            char buf[8];
            // Pads to four digits, so 7 becomes "0007".
            std::snprintf(buf, sizeof buf, "%04d", d);
            return std::string(buf);
        }
    }
    return std::nullopt;
}

// created_at is stored as ISO text, while the expiry columns in this file hold raw millisecond
// numbers.
Id Store::create_user(const std::string& username, const std::string& discriminator, const std::string& email,
                      const std::string& password_hash, std::int64_t now) {
    db_.prepare(
           "INSERT INTO users (username, discriminator, email, password_hash, created_at) VALUES (?, ?, ?, "
           "?, ?)")
        .bind(username, discriminator, email, password_hash, iso_time(now))
        .run();
    return db_.last_insert_id();
}

// OR REPLACE lets a new code replace a conflicting earlier row, and the attempt count restarts at
// 0.
void Store::set_email_code(Id user, const std::string& code_hash, std::int64_t expires_at) {
    db_.prepare(
           "INSERT OR REPLACE INTO email_codes (user_id, code_hash, expires_at, attempts) VALUES (?, ?, ?, "
           "0)")
        .bind(user, code_hash, expires_at)
        .run();
}

std::optional<EmailCode> Store::email_code(Id user) {
    auto s = db_.prepare("SELECT code_hash, expires_at, attempts FROM email_codes WHERE user_id = ?");
    s.bind(user);
    if (!s.step()) return std::nullopt;
    return EmailCode{s.text(0), s.integer(1), static_cast<int>(s.integer(2))};
}

// Only increments the count. Comparing it to a limit is up to the caller.
void Store::count_code_attempt(Id user) {
    db_.prepare("UPDATE email_codes SET attempts = attempts + 1 WHERE user_id = ?").bind(user).run();
}

// The code row is dropped once the user is verified, so the same code cannot verify again.
void Store::verify_user(Id user) {
    db_.prepare("UPDATE users SET verified = 1 WHERE id = ?").bind(user).run();
    db_.prepare("DELETE FROM email_codes WHERE user_id = ?").bind(user).run();
}

void Store::add_password_reset(const std::string& token_hash, Id user, std::int64_t expires_at) {
    db_.prepare("INSERT INTO password_resets (token_hash, user_id, expires_at) VALUES (?, ?, ?)")
        .bind(token_hash, user, expires_at)
        .run();
}

// The token is deleted whether it is fresh or expired, so each token works at most once. The test
// is strict: expires_at equal to now counts as expired.
std::optional<Id> Store::take_password_reset(const std::string& token_hash, std::int64_t now) {
    auto s = db_.prepare("SELECT user_id, expires_at FROM password_resets WHERE token_hash = ?");
    s.bind(token_hash);
    if (!s.step()) return std::nullopt;
    Id user = s.integer(0);
    bool fresh = s.integer(1) > now;
    db_.prepare("DELETE FROM password_resets WHERE token_hash = ?").bind(token_hash).run();
    return fresh ? std::optional<Id>(user) : std::nullopt;
}

void Store::set_password(Id user, const std::string& password_hash) {
    db_.prepare("UPDATE users SET password_hash = ? WHERE id = ?").bind(password_hash, user).run();
}

// Updates only while the stored hash still equals old_hash. changes() shows whether a row matched,
// so a password changed in the meantime makes this return false.
bool Store::replace_password(Id user, const std::string& old_hash, const std::string& new_hash) {
    db_.prepare("UPDATE users SET password_hash = ? WHERE id = ? AND password_hash = ?")
        .bind(new_hash, user, old_hash)
        .run();
    return db_.changes() > 0;
}

std::optional<std::string> Store::password_hash(Id user) {
    auto s = db_.prepare("SELECT password_hash FROM users WHERE id = ?");
    s.bind(user);
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

Id Store::create_session(Id user, std::int64_t now, std::int64_t expires_at) {
    db_.prepare("INSERT INTO sessions (user_id, created_at, expires_at) VALUES (?, ?, ?)")
        .bind(user, iso_time(now), expires_at)
        .run();
    return db_.last_insert_id();
}

// A new token is marked current. rotate_session clears current on all of a session's tokens, so
// the new token must be added after rotating or it would be cleared too.
void Store::add_refresh_token(const std::string& token_hash, Id session) {
    db_.prepare("INSERT INTO refresh_tokens (token_hash, session_id, current) VALUES (?, ?, 1)")
        .bind(token_hash, session)
        .run();
}

void Store::add_access_token(const std::string& token_hash, Id session, Id user, std::int64_t expires_at) {
    db_.prepare("INSERT INTO access_tokens (token_hash, session_id, user_id, expires_at) VALUES (?, ?, ?, ?)")
        .bind(token_hash, session, user, expires_at)
        .run();
}

std::optional<RefreshInfo> Store::find_refresh(const std::string& token_hash) {
    auto s = db_.prepare(
        "SELECT r.session_id, s.user_id, r.current, s.expires_at FROM refresh_tokens r "
        "JOIN sessions s ON s.id = r.session_id WHERE r.token_hash = ?");
    s.bind(token_hash);
    if (!s.step()) return std::nullopt;
    return RefreshInfo{s.integer(0), s.integer(1), s.integer(2) != 0, s.integer(3)};
}

void Store::rotate_session(Id session, std::int64_t now, std::int64_t expires_at) {
    db_.prepare("UPDATE refresh_tokens SET current = 0 WHERE session_id = ?").bind(session).run();
    db_.prepare("UPDATE sessions SET rotated_at = ?, expires_at = ? WHERE id = ?")
        .bind(iso_time(now), expires_at, session)
        .run();
    // Expired access tokens of any session are of no further use.
    db_.prepare("DELETE FROM access_tokens WHERE expires_at <= ?").bind(now).run();
}

// Expired tokens are filtered out here. Their rows stay until a later rotate_session deletes them.
std::optional<AccessInfo> Store::find_access(const std::string& token_hash, std::int64_t now) {
    auto s = db_.prepare(
        "SELECT user_id, session_id, expires_at FROM access_tokens WHERE token_hash = ? AND expires_at > ?");
    s.bind(token_hash, now);
    if (!s.step()) return std::nullopt;
    return AccessInfo{s.integer(0), s.integer(1), s.integer(2)};
}

void Store::delete_session(Id session) {
    db_.prepare("DELETE FROM sessions WHERE id = ?").bind(session).run();
}

// The user_id condition means a session of another user is never deleted. The result tells whether
// a matching session existed.
bool Store::delete_user_session(Id user, Id session) {
    db_.prepare("DELETE FROM sessions WHERE id = ? AND user_id = ?").bind(session, user).run();
    return db_.changes() > 0;
}

void Store::delete_other_sessions(Id user, Id keep) {
    db_.prepare("DELETE FROM sessions WHERE user_id = ? AND id <> ?").bind(user, keep).run();
}

void Store::delete_all_sessions(Id user) {
    db_.prepare("DELETE FROM sessions WHERE user_id = ?").bind(user).run();
}

// expires_at is stored in milliseconds and converted here, while created_at and rotated_at are
// already text. rotated_at stays null until the first rotation.
json Store::sessions(Id user) {
    auto s = db_.prepare(
        "SELECT id, created_at, expires_at, rotated_at FROM sessions WHERE user_id = ? ORDER BY id");
    s.bind(user);
    json out = json::array();
    while (s.step())
        out.push_back({{"id", id_text(s.integer(0))},
                       {"created_at", s.text(1)},
                       {"expires_at", iso_time(s.integer(2))},
                       {"rotated_at", s.is_null(3) ? json(nullptr) : json(s.text(3))}});
    return out;
}

// True only for the first call with a given name. After that, INSERT OR IGNORE changes no row.
bool Store::set_flag_once(const std::string& name) {
    db_.prepare("INSERT OR IGNORE INTO flags (name, value) VALUES (?, '1')").bind(name).run();
    return db_.changes() > 0;
}

}  // namespace zelvo::store
