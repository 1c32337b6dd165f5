#include "store/migrations.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace zelvo::store {

namespace {

// The first schema: accounts, servers, channels, messages, friends, conversations, support.
constexpr const char* kFirstSchema = R"sql(
CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  username TEXT NOT NULL,
  discriminator TEXT NOT NULL,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT NOT NULL,
  verified INTEGER NOT NULL DEFAULT 0,
  avatar_url TEXT, banner_url TEXT, bio TEXT,
  status TEXT NOT NULL DEFAULT 'online',
  activity_name TEXT,
  streaming INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  UNIQUE (username, discriminator)
);
CREATE TABLE email_codes (
  user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  code_hash TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE password_resets (
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL
);
CREATE TABLE sessions (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  rotated_at TEXT
);
CREATE TABLE refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  current INTEGER NOT NULL
);
CREATE TABLE access_tokens (
  token_hash TEXT PRIMARY KEY,
  session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE TABLE servers (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  description TEXT, icon_url TEXT, banner_url TEXT,
  owner_id INTEGER NOT NULL REFERENCES users(id),
  created_at TEXT NOT NULL
);
CREATE TABLE roles (
  id INTEGER PRIMARY KEY,
  server_id INTEGER NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  color TEXT,
  position INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE members (
  server_id INTEGER NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  nickname TEXT, avatar_url TEXT,
  server_muted INTEGER NOT NULL DEFAULT 0,
  server_deafened INTEGER NOT NULL DEFAULT 0,
  joined_at TEXT NOT NULL,
  PRIMARY KEY (server_id, user_id)
);
CREATE INDEX members_by_user ON members(user_id);
CREATE TABLE member_roles (
  server_id INTEGER NOT NULL,
  user_id INTEGER NOT NULL,
  role_id INTEGER NOT NULL REFERENCES roles(id) ON DELETE CASCADE,
  PRIMARY KEY (server_id, user_id, role_id),
  FOREIGN KEY (server_id, user_id) REFERENCES members(server_id, user_id) ON DELETE CASCADE
);
CREATE TABLE invites (
  code TEXT PRIMARY KEY,
  server_id INTEGER NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  creator_id INTEGER NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE channels (
  id INTEGER PRIMARY KEY,
  server_id INTEGER NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  channel_type TEXT NOT NULL,
  position INTEGER NOT NULL,
  topic TEXT,
  slowmode_seconds INTEGER NOT NULL DEFAULT 0,
  is_nsfw INTEGER NOT NULL DEFAULT 0,
  allowed_role_id INTEGER REFERENCES roles(id) ON DELETE SET NULL
);
CREATE TABLE messages (
  id INTEGER PRIMARY KEY,
  channel_id INTEGER NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
  author_id INTEGER NOT NULL REFERENCES users(id),
  content TEXT NOT NULL,
  reply_to_message_id INTEGER,
  created_at TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  updated_at TEXT
);
CREATE INDEX messages_by_channel ON messages(channel_id, id);
CREATE TABLE attachments (
  id INTEGER PRIMARY KEY,
  message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
  file_name TEXT NOT NULL,
  content_type TEXT NOT NULL,
  size_bytes INTEGER NOT NULL,
  storage_url TEXT NOT NULL,
  kind TEXT NOT NULL
);
CREATE INDEX attachments_by_message ON attachments(message_id);
CREATE TABLE pins (
  message_id INTEGER PRIMARY KEY REFERENCES messages(id) ON DELETE CASCADE,
  channel_id INTEGER NOT NULL,
  pinned_seq INTEGER NOT NULL
);
CREATE TABLE reactions (
  message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  emoji TEXT NOT NULL,
  seq INTEGER NOT NULL,
  PRIMARY KEY (message_id, user_id, emoji)
);
CREATE TABLE read_marks (
  user_id INTEGER NOT NULL,
  channel_id INTEGER NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
  last_message_id INTEGER NOT NULL,
  PRIMARY KEY (user_id, channel_id)
);
CREATE TABLE friends (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  friend_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  PRIMARY KEY (user_id, friend_id)
);
CREATE TABLE friend_requests (
  id INTEGER PRIMARY KEY,
  requester_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  recipient_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  UNIQUE (requester_id, recipient_id)
);
CREATE TABLE blocks (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  blocked_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  PRIMARY KEY (user_id, blocked_id)
);
CREATE TABLE dms (
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL,
  name TEXT,
  owner_id INTEGER NOT NULL,
  pair_key TEXT UNIQUE,
  created_at TEXT NOT NULL
);
CREATE TABLE dm_members (
  dm_id INTEGER NOT NULL REFERENCES dms(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  PRIMARY KEY (dm_id, user_id)
);
CREATE TABLE dm_messages (
  id INTEGER PRIMARY KEY,
  dm_id INTEGER NOT NULL REFERENCES dms(id) ON DELETE CASCADE,
  author_id INTEGER NOT NULL REFERENCES users(id),
  content TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX dm_messages_by_dm ON dm_messages(dm_id, id);
CREATE TABLE support_tickets (
  id INTEGER PRIMARY KEY,
  public_token TEXT NOT NULL UNIQUE,
  email TEXT NOT NULL,
  name TEXT NOT NULL,
  category TEXT NOT NULL,
  subject TEXT NOT NULL,
  status TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE support_messages (
  id INTEGER PRIMARY KEY,
  ticket_id INTEGER NOT NULL REFERENCES support_tickets(id) ON DELETE CASCADE,
  author_kind TEXT NOT NULL,
  body TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE flags (name TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql";

// Uploaded files; the bytes live in the data folder under `name`.
constexpr const char* kUploads = R"sql(
CREATE TABLE uploads (
  name TEXT PRIMARY KEY,
  owner_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  file_name TEXT NOT NULL,
  content_type TEXT NOT NULL,
  size_bytes INTEGER NOT NULL,
  created_at TEXT NOT NULL
);
)sql";

// Full-text search over message content. The index keeps no copy of the text (the
// messages table has it); the triggers give it the old values it needs to forget a row.
// Each row also carries its channel as a token ("c" and the id), so that a search limited
// to some channels is one index lookup rather than a filter over every match. The
// prefix indexes keep short prefixes from merging thousands of words at query time.
constexpr const char* kMessageSearch = R"sql(
CREATE VIRTUAL TABLE message_search USING fts5(content, channel, content='', prefix='1 2 3');
INSERT INTO message_search (rowid, content, channel) SELECT id, content, 'c' || channel_id FROM messages;
CREATE TRIGGER message_search_insert AFTER INSERT ON messages BEGIN
  INSERT INTO message_search (rowid, content, channel) VALUES (new.id, new.content, 'c' || new.channel_id);
END;
CREATE TRIGGER message_search_delete AFTER DELETE ON messages BEGIN
  INSERT INTO message_search (message_search, rowid, content, channel)
    VALUES ('delete', old.id, old.content, 'c' || old.channel_id);
END;
CREATE TRIGGER message_search_update AFTER UPDATE OF content, channel_id ON messages BEGIN
  INSERT INTO message_search (message_search, rowid, content, channel)
    VALUES ('delete', old.id, old.content, 'c' || old.channel_id);
  INSERT INTO message_search (rowid, content, channel) VALUES (new.id, new.content, 'c' || new.channel_id);
END;
)sql";

// Tables whose ids reach clients. SQLite gives a plain INTEGER PRIMARY KEY the highest id
// plus one, so deleting the newest row handed its id to the next one: with AUTOINCREMENT
// an id is never given twice.
constexpr std::array kIdTables = {"users",    "sessions",    "servers",         "roles",
                                  "channels", "messages",    "attachments",     "friend_requests",
                                  "dms",      "dm_messages", "support_tickets", "support_messages"};

std::string single_text(Db& db, const std::string& sql, const std::string& value) {
    auto s = db.prepare(sql);
    s.bind(value);
    return s.step() ? s.text(0) : std::string();
}

/// Every table of kIdTables rebuilt with AUTOINCREMENT, rows, ids and indexes kept.
void never_reuse_ids(Db& db) {
    for (const char* table : kIdTables) {
        std::string name = table;
        std::string create =
            single_text(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", name);
        const std::string key = "id INTEGER PRIMARY KEY,";
        auto at = create.find(key);
        if (at == std::string::npos) throw DbError("unexpected schema of " + name);
        create.replace(at, key.size(), "id INTEGER PRIMARY KEY AUTOINCREMENT,");
        create.replace(create.find(name), name.size(), name + "_next");
        std::vector<std::string> indexes;
        {
            auto s = db.prepare(
                "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL");
            s.bind(name);
            while (s.step()) indexes.push_back(s.text(0));
        }
        db.exec(create);
        db.exec("INSERT INTO " + name + "_next SELECT * FROM " + name);
        db.exec("DROP TABLE " + name);
        db.exec("ALTER TABLE " + name + "_next RENAME TO " + name);
        for (const auto& index : indexes) db.exec(index);
    }
}

/// One step of the schema: plain SQL, or a rebuild of tables that must run with foreign
/// keys off (dropping a table would otherwise cascade into the tables that refer to it).
struct Step {
    const char* sql = nullptr;
    void (*rebuild)(Db&) = nullptr;
};

// Step i moves the schema to version i + 1. Append only: a released step never changes.
constexpr std::array kSteps = {Step{kFirstSchema}, Step{kUploads}, Step{nullptr, never_reuse_ids},
                               Step{kMessageSearch}};

}  // namespace

int schema_version() { return static_cast<int>(kSteps.size()); }

void migrate(Db& db, int up_to) {
    int current = 0;
    {
        auto stmt = db.prepare("PRAGMA user_version");
        if (stmt.step()) current = static_cast<int>(stmt.integer(0));
    }  // reset now: an open statement would lock the tables a step rebuilds
    if (current > schema_version())
        throw DbError("the data folder was written by a newer zelvo-server (schema " +
                      std::to_string(current) + ")");
    for (int v = current; v < std::min(up_to, schema_version()); ++v) {
        const Step& step = kSteps[static_cast<std::size_t>(v)];
        bool rebuild = step.rebuild != nullptr;
        // Rebuilding a table must not cascade its drop into the tables that refer to it;
        // the switch only takes effect outside a transaction.
        if (rebuild) db.exec("PRAGMA foreign_keys = OFF");
        try {
            Transaction tx(db);
            if (rebuild)
                step.rebuild(db);
            else
                db.exec(step.sql);
            if (rebuild && db.prepare("PRAGMA foreign_key_check").step())
                throw DbError("foreign keys broken by the id migration");
            db.exec("PRAGMA user_version = " + std::to_string(v + 1));
            tx.commit();
        } catch (...) {
            if (rebuild) db.exec("PRAGMA foreign_keys = ON");
            throw;
        }
        if (rebuild) db.exec("PRAGMA foreign_keys = ON");
    }
}

}  // namespace zelvo::store
