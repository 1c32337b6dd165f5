#pragma once
// Every query of the service. Records come back as the JSON objects the client reads,
// with ids as strings; callers check access before they call.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/db.h"

namespace zelvo::store {

using Id = std::int64_t;
using nlohmann::json;

/// Parses an id from a path or a body; nullopt when it is not a positive decimal number.
std::optional<Id> parse_id(const std::string& text);

/// An id as the client sees it.
inline std::string id_text(Id id) { return std::to_string(id); }

struct UserAuth {
    Id id = 0;
    std::string password_hash;
    bool verified = false;
};

struct EmailCode {
    std::string code_hash;
    std::int64_t expires_at = 0;
    int attempts = 0;
};

struct RefreshInfo {
    Id session_id = 0;
    Id user_id = 0;
    bool current = false;
    std::int64_t expires_at = 0;
};

struct AccessInfo {
    Id user_id = 0;
    Id session_id = 0;
    std::int64_t expires_at = 0;
};

struct ChannelInfo {
    Id id = 0;
    Id server_id = 0;
    std::string name;
    std::string channel_type;
    std::int64_t position = 0;
    std::optional<std::string> topic;
    std::int64_t slowmode_seconds = 0;
    bool is_nsfw = false;
    std::optional<Id> allowed_role_id;
};

struct MessageInfo {
    Id id = 0;
    Id channel_id = 0;
    Id author_id = 0;
};

struct Attachment {
    std::string file_name, content_type, storage_url, kind;
    std::int64_t size_bytes = 0;
};

struct Upload {
    std::string name;  ///< the random name, also the file's name on disk
    std::string file_name, content_type;
    std::int64_t size_bytes = 0;
};

struct Presence {
    std::string status = "online";
    std::optional<std::string> activity_name;
    bool streaming = false;
};

/// A message's reactions seen by each reader: `reacted_by_me` differs between them.
struct ReactionViews {
    json others;                            ///< for readers who have not reacted
    std::unordered_map<Id, json> reactors;  ///< for each user who has
};

/// The words of a search text: split at white space, without the words that hold no
/// letter or digit (the index has nothing to match them against).
std::vector<std::string> search_words(const std::string& text);

class Store {
public:
    /// Opens the database (":memory:" for tests) and migrates it.
    explicit Store(const std::string& path);

    Db& db() { return db_; }

    // --- accounts and sessions (accounts_store.cpp)
    std::optional<UserAuth> auth_by_email(const std::string& email);
    /// A free random four-digit tag for `username`, or nullopt when all are taken.
    std::optional<std::string> free_discriminator(const std::string& username);
    Id create_user(const std::string& username, const std::string& discriminator, const std::string& email,
                   const std::string& password_hash, std::int64_t now);
    void set_email_code(Id user, const std::string& code_hash, std::int64_t expires_at);
    std::optional<EmailCode> email_code(Id user);
    void count_code_attempt(Id user);
    void verify_user(Id user);
    void add_password_reset(const std::string& token_hash, Id user, std::int64_t expires_at);
    /// The reset's user when the token exists and is unexpired; the token is used up either way.
    std::optional<Id> take_password_reset(const std::string& token_hash, std::int64_t now);
    void set_password(Id user, const std::string& password_hash);
    /// Sets the hash only while it is still `old_hash`; false when it changed meanwhile.
    bool replace_password(Id user, const std::string& old_hash, const std::string& new_hash);
    std::optional<std::string> password_hash(Id user);

    Id create_session(Id user, std::int64_t now, std::int64_t expires_at);
    void add_refresh_token(const std::string& token_hash, Id session);
    void add_access_token(const std::string& token_hash, Id session, Id user, std::int64_t expires_at);
    std::optional<RefreshInfo> find_refresh(const std::string& token_hash);
    /// Marks the session's current refresh token as used and records the rotation time.
    void rotate_session(Id session, std::int64_t now, std::int64_t expires_at);
    std::optional<AccessInfo> find_access(const std::string& token_hash, std::int64_t now);
    void delete_session(Id session);
    /// False when `session` is not one of `user`'s.
    bool delete_user_session(Id user, Id session);
    void delete_other_sessions(Id user, Id keep);
    void delete_all_sessions(Id user);
    json sessions(Id user);

    // --- users, presence, mentions (users_store.cpp)
    std::optional<json> user(Id id);
    std::optional<json> user_profile(Id id);
    bool user_exists(Id id);
    std::optional<std::string> username(Id id);
    std::optional<Id> user_by_tag(const std::string& username, const std::string& discriminator);
    void update_user(Id id, const json& user);
    Presence presence(Id id);
    void set_presence(Id id, const Presence& presence);
    json mention_counts(Id user);

    // --- friends, blocks, conversations (social_store.cpp)
    bool are_friends(Id a, Id b);
    std::vector<Id> friend_ids(Id user);
    json friends(Id user);
    json friend_requests(Id user);
    std::optional<json> friend_request(Id request);
    std::optional<Id> request_between(Id from, Id to);
    Id create_friend_request(Id from, Id to, std::int64_t now);
    void delete_friend_request(Id request);
    void make_friends(Id a, Id b);
    void remove_friend(Id a, Id b);
    bool blocked_either_way(Id a, Id b);
    void block(Id user, Id target);
    void unblock(Id user, Id target);
    json blocks(Id user);

    json dms(Id user);
    std::optional<json> dm(Id dm, Id viewer);
    std::optional<Id> direct_dm(Id a, Id b);
    Id create_direct_dm(Id a, Id b, std::int64_t now);
    Id create_group_dm(Id owner, const std::optional<std::string>& name, const std::vector<Id>& members,
                       std::int64_t now);
    bool in_dm(Id dm, Id user);
    std::vector<Id> dm_member_ids(Id dm);
    json dm_messages(Id dm);
    json add_dm_message(Id dm, Id author, const std::string& content, std::int64_t now);

    // --- servers, roles, members, invites (servers_store.cpp)
    json servers_of(Id user);
    std::optional<json> server(Id id);
    std::optional<Id> server_owner(Id id);
    /// Creates the server with its owner as member, the `@everyone` role and "общий".
    Id create_server(Id owner, const std::string& name, std::int64_t now);
    void update_server(Id id, const json& server);
    void delete_server(Id id);
    bool is_member(Id server, Id user);
    void add_member(Id server, Id user, std::int64_t now);
    int server_count(Id user);
    std::vector<Id> member_ids(Id server);
    /// True when `a` and `b` are members of one server.
    bool share_server(Id a, Id b);
    /// Everyone who shares a server with `user` (without `user`).
    std::vector<Id> co_member_ids(Id user);
    json roles(Id server);
    std::optional<json> role(Id server, Id role);
    Id create_role(Id server, const std::string& name, const std::optional<std::string>& color);
    void update_role(Id role, const std::string& name, const std::optional<std::string>& color);
    void delete_role(Id role);
    /// True when some channel is restricted to `role`.
    bool role_in_use(Id role);
    bool has_role(Id server, Id user, Id role);
    void assign_role(Id server, Id user, Id role);
    void remove_role(Id server, Id user, Id role);
    json members(Id server);
    json member_profile(Id server, Id user);
    void update_member_profile(Id server, Id user, const json& profile);
    void set_voice_state(Id server, Id user, bool muted, bool deafened);
    void create_invite(const std::string& code, Id server, Id creator, std::int64_t now);
    std::optional<Id> invite_server(const std::string& code);

    // --- channels (channels_store.cpp)
    std::optional<ChannelInfo> channel(Id id);
    static json channel_json(const ChannelInfo& channel);
    /// The server's channels `user` may see, in position order.
    json visible_channels(Id server, Id user);
    bool can_see(const ChannelInfo& channel, Id user);
    Id create_channel(Id server, const std::string& name, const std::string& type,
                      const std::optional<Id>& allowed_role);
    void update_channel(const ChannelInfo& channel);
    /// Puts the channel at `position` (clamped) and renumbers the rest from 0.
    void move_channel(const ChannelInfo& channel, std::int64_t position);
    void delete_channel(Id id);
    /// Members of the channel's server who may see it.
    std::vector<Id> channel_audience(const ChannelInfo& channel);

    // --- messages, pins, reactions (messages_store.cpp); pages are newest first
    json latest_messages(Id channel, int limit);
    /// Up to `limit` messages of `channel` older than message `before`.
    json messages_before(Id channel, Id before, int limit);
    /// Up to `limit` messages of `channel` around message `around`, which is among them: as
    /// many newer as older where there are, the rest from the side that has more.
    json messages_around(Id channel, Id around, int limit);
    std::optional<MessageInfo> message_info(Id id);
    json message(Id id);
    Id create_message(Id channel, Id author, const std::string& content, const std::optional<Id>& reply_to,
                      const std::vector<Attachment>& attachments, std::int64_t now);
    void edit_message(Id id, const std::string& content, std::int64_t now);
    void delete_message(Id id);
    /// When `author` last posted in `channel`, or nullopt.
    std::optional<std::int64_t> last_post_ms(Id channel, Id author);
    void mark_read(Id user, Id channel);
    json pins(Id channel);
    json pin(Id message);
    bool unpin(Id message);
    static json pinned_from_message(const json& message);
    /// False when the user had already reacted with `emoji`.
    bool add_reaction(Id message, Id user, const std::string& emoji);
    /// `emoji` nullopt removes all of the user's reactions on the message; false when
    /// there was nothing to remove.
    bool remove_reaction(Id message, Id user, const std::optional<std::string>& emoji);
    json reactions(Id message, Id viewer);
    /// The message's reactions as `reactions` gives them to each reader.
    ReactionViews reaction_views(Id message);
    json reaction_users(Id message, const std::optional<std::string>& emoji);

    // --- full-text search over messages (search_store.cpp)
    /// Messages of `channels` whose content holds, for each of `words`, a word beginning
    /// with it; only ids below `before` when given; newest first, at most `limit`.
    /// Answers {"messages": [...], "has_more": bool}.
    json search_messages(const std::vector<Id>& channels, const std::vector<std::string>& words,
                         std::optional<Id> before, int limit);

    // --- uploaded files (uploads_store.cpp); the bytes are the FileStore's
    void add_upload(const Upload& upload, Id owner, std::int64_t now);
    std::optional<Upload> upload(const std::string& name);

    // --- support and bookkeeping (support_store.cpp)
    void create_ticket(const std::string& token, const json& fields, std::int64_t now);
    std::optional<json> ticket_view(const std::string& token);
    bool add_ticket_message(const std::string& token, const std::string& author_kind, const std::string& body,
                            std::int64_t now);
    /// Sets a one-time flag; false when it was already set.
    bool set_flag_once(const std::string& name);

private:
    json attachments_of(Id message);
    /// The page's rows, each with its attachments.
    json page(Stmt& rows, Id channel);
    Db db_;
};

}  // namespace zelvo::store
