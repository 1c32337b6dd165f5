// Every record the client decodes, with exactly its members and their types.
#include <functional>
#include <map>
#include <regex>

#include "api_fixture.h"

namespace zelvo::testing {
namespace {

// The kinds a record member may have. The _or_null kinds also accept JSON null, and any accepts
// every value.
enum class T { id, text, text_or_null, id_or_null, time, time_or_null, number, boolean, list, object, any };

bool has_type(const json& v, T t) {
    // Static, so the pattern is compiled once. It needs a four-digit year, whole seconds, an
    // optional fraction and a closing Z, so a time written with an offset such as +00:00 fails.
    static const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z)");
    switch (t) {
        case T::id:
            // An id must be a non-empty string: a numeric id such as 5, or "", fails.
            return v.is_string() && !v.get<std::string>().empty();
        case T::text:
            return v.is_string();
        case T::text_or_null:
            return v.is_string() || v.is_null();
        case T::id_or_null:
            return v.is_null() || (v.is_string() && !v.get<std::string>().empty());
        case T::time:
            return v.is_string() && std::regex_match(v.get<std::string>(), iso);
        case T::time_or_null:
            return v.is_null() || (v.is_string() && std::regex_match(v.get<std::string>(), iso));
        case T::number:
            return v.is_number();
        case T::boolean:
            return v.is_boolean();
        case T::list:
            return v.is_array();
        case T::object:
            return v.is_object();
        case T::any:
            return true;
    }
    // Reached only if t holds a value outside the listed enumerators.
    return false;
}

using Shape = std::map<std::string, T>;

// Checks only that each member named in the shape is present and of its kind. Members the shape
// does not name are not looked at, so extra members pass.
void expect_shape(const std::string& what, const json& record, const Shape& shape) {
    // ASSERT in a void helper returns from the helper only, so the remaining cases of the caller
    // are still checked.
    ASSERT_TRUE(record.is_object()) << what << ": " << record;
    for (const auto& [member, type] : shape) {
        // Presence is checked before the member is read, so has_type never receives a member that
        // is not there.
        ASSERT_TRUE(record.contains(member)) << what << " lacks " << member << ": " << record;
        EXPECT_TRUE(has_type(record[member], type)) << what << "." << member << " = " << record[member];
    }
}

// Includes email, so this shape fits only the signed-in user's own record. Another user's profile
// below is checked without email but with created_at, server_count and status.
const Shape kUser = {
    {"id", T::id},           {"username", T::text},           {"discriminator", T::text},
    {"email", T::text},      {"avatar_url", T::text_or_null}, {"banner_url", T::text_or_null},
    {"bio", T::text_or_null}};
const Shape kMessage = {{"id", T::id},
                        {"channel_id", T::id},
                        {"author_id", T::id},
                        {"content", T::text},
                        {"reply_to_message_id", T::id_or_null},
                        {"attachments", T::list},
                        {"created_at", T::time},
                        {"updated_at", T::time_or_null},
                        {"deleted_at", T::time_or_null}};
// position and slowmode_seconds must be JSON numbers; a number sent as a string fails.
const Shape kChannel = {{"id", T::id},
                        {"server_id", T::id},
                        {"name", T::text},
                        {"channel_type", T::text},
                        {"position", T::number},
                        {"topic", T::text_or_null},
                        {"slowmode_seconds", T::number},
                        {"is_nsfw", T::boolean},
                        {"allowed_role_id", T::id_or_null}};

class Records : public ApiTest {};

TEST_F(Records, EveryAnswerHasTheMembersTheClientReads) {
    auto anna = signup("anna");
    auto boris = signup("boris");
    auto [server, channel] = make_server(anna);
    join(boris, server, anna);
    // The mention of boris in <@id> form makes sure boris's mention list has an entry, which the
    // case below reads at index 0.
    auto message = post_message(anna, channel, "привет <@" + boris.id + ">");
    ASSERT_EQ(message.status, 200);
    std::string mid = message.body["id"];
    // The accepted friendship is what the friends list, the friends/online list and the DM
    // creation below rely on.
    auto request = call("POST", "/api/v1/users/@me/friend-requests", {{"user_id", boris.id}}, anna.access);
    call("POST", "/api/v1/users/@me/friend-requests/" + request.body["id"].get<std::string>() + "/accept",
         nullptr, boris.access);
    auto dm = call("POST", "/api/v1/users/@me/dms", {{"friend_id", boris.id}}, anna.access);
    auto dm_message = call("POST", "/api/v1/users/@me/dms/" + dm.body["id"].get<std::string>() + "/messages",
                           {{"content", "hi"}, {"client_nonce", "n"}}, anna.access);
    // The reaction emoji is percent-encoded in the path. The reaction by boris gives anna's
    // reaction queries below an entry at index 0.
    call("PUT", "/api/v1/channels/" + channel + "/messages/" + mid + "/reactions/%F0%9F%91%8D", nullptr,
         boris.access);
    // carl is signed up only to be blocked, so anna's block list has one entry.
    call("POST", "/api/v1/users/@me/blocks/" + signup("carl").id, nullptr, anna.access);
    // Sent without a token. The answer holds both the ticket and its first message, which two
    // cases below read.
    auto ticket = call("POST", "/api/v1/support/tickets",
                       {{"email", "a@b.c"},
                        {"name", "anna#0001"},
                        {"category", "general"},
                        {"subject", "Тема"},
                        {"message", "Текст"}});

    struct Case {
        std::string what;
        json record;
        Shape shape;
    };
    // The records are fetched while the list is built, in this order, and some fetches change
    // state: the refresh call uses anna's refresh token, and the invite and the pin are created
    // here.
    const std::vector<Case> cases = {
        {"token pair",
         call("POST", "/api/v1/auth/refresh", {{"refresh_token", anna.refresh}}).body,
         {{"access_token", T::text}, {"refresh_token", T::text}}},
        {"user", get("/api/v1/users/@me", boris.access).body, kUser},
        {"user profile",
         get("/api/v1/users/" + anna.id).body,
         {{"id", T::id},
          {"username", T::text},
          {"discriminator", T::text},
          {"avatar_url", T::text_or_null},
          {"banner_url", T::text_or_null},
          {"bio", T::text_or_null},
          {"created_at", T::time},
          {"server_count", T::number},
          {"status", T::text}}},
        {"login session",
         get("/api/v1/auth/sessions", boris.access).body[0],
         {{"id", T::id}, {"created_at", T::time}, {"expires_at", T::time}, {"rotated_at", T::time_or_null}}},
        {"mention count",
         get("/api/v1/users/@me/mentions", boris.access).body[0],
         {{"channel_id", T::id}, {"count", T::number}}},
        {"friend",
         get("/api/v1/users/@me/friends", anna.access).body[0],
         {{"id", T::id}, {"username", T::text}, {"discriminator", T::text}}},
        {"friend request",
         request.body,
         {{"id", T::id},
          {"requester_id", T::id},
          {"requester_username", T::text},
          {"requester_discriminator", T::text},
          {"recipient_id", T::id},
          {"recipient_username", T::text},
          {"recipient_discriminator", T::text}}},
        {"blocked user",
         get("/api/v1/users/@me/blocks", anna.access).body[0],
         {{"id", T::id}, {"username", T::text}, {"discriminator", T::text}}},
        {"dm channel",
         dm.body,
         {{"id", T::id},
          {"kind", T::text},
          {"name", T::text_or_null},
          {"friend_id", T::id},
          {"friend_username", T::text},
          {"friend_discriminator", T::text}}},
        {"dm message", dm_message.body, {{"id", T::id}, {"author_id", T::id}, {"content", T::text}}},
        {"server",
         get("/api/v1/servers", boris.access).body[0],
         {{"id", T::id},
          {"name", T::text},
          {"description", T::text_or_null},
          {"icon_url", T::text_or_null},
          {"banner_url", T::text_or_null},
          {"owner_id", T::id}}},
        {"role",
         get("/api/v1/servers/" + server + "/roles", boris.access).body[0],
         {{"id", T::id}, {"name", T::text}, {"color", T::text_or_null}}},
        {"member",
         get("/api/v1/servers/" + server + "/members", boris.access).body[1],
         {{"user_id", T::id},
          {"username", T::text},
          {"discriminator", T::text},
          {"nickname", T::text_or_null},
          {"avatar_url", T::text_or_null},
          {"member_avatar_url", T::text_or_null},
          {"role_ids", T::list},
          {"server_muted", T::boolean},
          {"server_deafened", T::boolean}}},
        {"member profile",
         get("/api/v1/servers/" + server + "/members/@me", boris.access).body,
         {{"nickname", T::text_or_null}, {"avatar_url", T::text_or_null}}},
        {"channel", get("/api/v1/servers/" + server + "/channels", boris.access).body[0], kChannel},
        {"invite",
         call("POST", "/api/v1/servers/" + server + "/invites", json::object(), boris.access).body,
         {{"code", T::text}}},
        {"message", get("/api/v1/channels/" + channel + "/messages", boris.access).body[0], kMessage},
        {"pinned message",
         call("PUT", "/api/v1/channels/" + channel + "/messages/" + mid + "/pin", nullptr, boris.access).body,
         {{"message_id", T::id},
          {"channel_id", T::id},
          {"author_id", T::id},
          {"reply_to_message_id", T::id_or_null},
          {"content", T::text},
          {"created_at", T::time},
          {"updated_at", T::time_or_null}}},
        {"reaction summary",
         get("/api/v1/channels/" + channel + "/messages/" + mid + "/reactions/_", anna.access).body[0],
         {{"emoji_name", T::text}, {"count", T::number}, {"reacted_by_me", T::boolean}}},
        {"reaction user",
         get("/api/v1/channels/" + channel + "/messages/" + mid + "/reactions/_/users", anna.access).body[0],
         {{"username", T::text}, {"discriminator", T::text}}},
        {"client bootstrap",
         get("/api/v1/client/bootstrap").body,
         {{"announcements", T::list}, {"feature_flags", T::any}}},
        {"support ticket view", ticket.body, {{"ticket", T::object}, {"messages", T::list}}},
        {"support ticket",
         ticket.body["ticket"],
         {{"public_token", T::text}, {"status", T::text}, {"subject", T::text}}},
        {"support message",
         ticket.body["messages"][0],
         {{"id", T::id}, {"author_kind", T::text}, {"body", T::text}}},
        {"game lookup",
         get("/api/v1/games/lookup?name=Dota%202").body,
         {{"name", T::text}, {"cover_url", T::text_or_null}}},
    };
    // Each case reports its own failures, tagged with its name, so one broken record does not hide
    // the others.
    for (const auto& c : cases) expect_shape(c.what, c.record, c.shape);

    // The discriminator is checked for length as well as type: exactly four characters.
    EXPECT_EQ(get("/api/v1/users/@me", boris.access).body["discriminator"].get<std::string>().size(), 4u);
    auto online = get("/api/v1/users/@me/friends/online", anna.access);
    EXPECT_TRUE(online.body.is_array());
    // Even for an address no account uses, the answer carries dev_code.
    auto dev = call("POST", "/api/v1/auth/email/resend", {{"email", "nobody@example.test"}});
    EXPECT_TRUE(dev.body.contains("dev_code"));
    auto reset = call("POST", "/api/v1/auth/password/forgot", {{"email", "anna@example.test"}});
    EXPECT_TRUE(reset.body["dev_reset_token"].is_string());
}

TEST_F(Records, NewServerHasEveryoneRoleAndGeneralChannel) {
    auto anna = signup("anna");
    // The name is sent padded with spaces; the answer carries it trimmed.
    auto created = call("POST", "/api/v1/servers", {{"name", "  Клуб  "}}, anna.access);
    EXPECT_EQ(created.body["name"], "Клуб");
    EXPECT_EQ(created.body["owner_id"], anna.id);
    auto id = created.body["id"].get<std::string>();
    auto roles = get("/api/v1/servers/" + id + "/roles", anna.access).body;
    // A new server starts with exactly one role, "@everyone", and one text channel at position 0.
    ASSERT_EQ(roles.size(), 1u);
    EXPECT_EQ(roles[0]["name"], "@everyone");
    auto channels = get("/api/v1/servers/" + id + "/channels", anna.access).body;
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0]["name"], "общий");
    EXPECT_EQ(channels[0]["channel_type"], "text");
    EXPECT_EQ(channels[0]["position"], 0);
}

}  // namespace
}  // namespace zelvo::testing
