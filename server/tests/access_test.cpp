// What an outsider cannot do: every server, channel and conversation checks membership.
#include "api_fixture.h"

namespace zelvo::testing {
namespace {

// Runs each test on the fixture's in-memory app, fresh for every test.
class Access : public ApiTest {};

TEST_F(Access, ANonMemberCanNeitherReadNorChangeAServer) {
    auto owner = signup("owner");
    auto stranger = signup("stranger");
    // make_server returns the server and its first channel, where the owner posts the one message
    // the cases target.
    auto [server, channel] = make_server(owner);
    std::string mid = post_message(owner, channel, "секрет").body["id"];
    // Voice settings are filled in so the owner's voice-token call at the end returns 200, which
    // shows the stranger's 404 comes from membership.
    app->context().config.livekit_url = "ws://127.0.0.1:7880";
    app->context().config.livekit_key = "key";
    app->context().config.livekit_secret = "secret";
    std::string voice = call("POST", "/api/v1/servers/" + server + "/channels",
                             {{"name", "Голос"}, {"channel_type", "voice"}}, owner.access)
                            .body["id"];

    // One request per case; body stays null for routes that take none, and call then sends no
    // body.
    struct Case {
        std::string method, target;
        json body;
    };
    const std::string msg = "/api/v1/channels/" + channel + "/messages/" + mid;
    // Reads and writes on the server, its channel, one message and its reactions, and the voice
    // token; the reaction routes are hit with one percent-encoded name and with _.
    const std::vector<Case> cases = {
        {"GET", "/api/v1/servers/" + server + "/channels", nullptr},
        {"GET", "/api/v1/servers/" + server + "/members", nullptr},
        {"GET", "/api/v1/servers/" + server + "/roles", nullptr},
        {"GET", "/api/v1/servers/" + server + "/members/@me", nullptr},
        {"PATCH", "/api/v1/servers/" + server, {{"name", "Мой"}}},
        {"DELETE", "/api/v1/servers/" + server, nullptr},
        {"POST", "/api/v1/servers/" + server + "/invites", json::object()},
        {"GET", "/api/v1/channels/" + channel + "/messages", nullptr},
        {"POST", "/api/v1/channels/" + channel + "/messages", {{"content", "я тут"}}},
        {"GET", "/api/v1/channels/" + channel + "/pins", nullptr},
        {"PUT", msg + "/pin", nullptr},
        {"PUT", msg + "/reactions/%F0%9F%91%8D", nullptr},
        {"GET", msg + "/reactions/_", nullptr},
        {"PATCH", "/api/v1/messages/" + mid, {{"content", "взлом"}}},
        {"DELETE", "/api/v1/messages/" + mid, nullptr},
        {"POST", "/api/v1/channels/" + channel + "/typing", nullptr},
        {"PATCH", "/api/v1/channels/" + channel, {{"name", "мой"}}},
        {"POST", "/api/v1/channels/" + voice + "/voice-token", nullptr},
    };
    for (const auto& c : cases) {
        auto a = call(c.method, c.target, c.body, stranger.access);
        // Each must be 404, not the 403 that members get in the next test, and carry a text error;
        // the method and path are printed to name the failing case.
        EXPECT_EQ(a.status, 404) << c.method << " " << c.target << " " << a.body;
        EXPECT_TRUE(a.body["error"]["message"].is_string());
    }
    // Nothing changed, and the member sees it all.
    EXPECT_EQ(get("/api/v1/channels/" + channel + "/messages", owner.access).body.size(), 1u);
    // The voice channel stays usable for its member.
    EXPECT_EQ(call("POST", "/api/v1/channels/" + voice + "/voice-token", nullptr, owner.access).status, 200);
}

// A plain member joined by invite gets 403 on every change to the server or channel and on the
// owner's message, yet may edit their own.
TEST_F(Access, MembersMayNotAdministerAndMayOnlyChangeTheirOwnMessages) {
    auto owner = signup("owner");
    auto member = signup("member");
    auto [server, channel] = make_server(owner);
    join(member, server, owner);
    std::string owners = post_message(owner, channel, "от владельца").body["id"];
    std::string members = post_message(member, channel, "от участника").body["id"];

    // Administration is the owner's: renaming or deleting the server, changing a channel and
    // making one all need more than membership.
    EXPECT_EQ(call("PATCH", "/api/v1/servers/" + server, {{"name", "x"}}, member.access).status, 403);
    EXPECT_EQ(call("DELETE", "/api/v1/servers/" + server, nullptr, member.access).status, 403);
    EXPECT_EQ(call("PATCH", "/api/v1/channels/" + channel, {{"topic", "x"}}, member.access).status, 403);
    EXPECT_EQ(call("POST", "/api/v1/servers/" + server + "/channels",
                   {{"name", "x"}, {"channel_type", "text"}}, member.access)
                  .status,
              403);
    EXPECT_EQ(call("PATCH", "/api/v1/messages/" + owners, {{"content", "правка"}}, member.access).status,
              403);
    EXPECT_EQ(call("DELETE", "/api/v1/messages/" + owners, nullptr, member.access).status, 403);
    // Editing is refused only for others' messages: the same call on the member's own message
    // succeeds.
    EXPECT_EQ(call("PATCH", "/api/v1/messages/" + members, {{"content", "правка"}}, member.access).status,
              200);
    // The owner may delete anyone's message.
    EXPECT_EQ(call("DELETE", "/api/v1/messages/" + members, nullptr, owner.access).status, 204);
}

TEST_F(Access, ARoleRestrictedChannelIsInvisibleWithoutTheRole) {
    auto owner = signup("owner");
    auto member = signup("member");
    auto [server, general] = make_server(owner);
    join(member, server, owner);
    std::string role =
        call("POST", "/api/v1/servers/" + server + "/roles", {{"name", "Модераторы"}}, owner.access)
            .body["id"];
    // allowed_role_id limits the channel to holders of that role, and the answer echoes it back.
    auto created =
        call("POST", "/api/v1/servers/" + server + "/channels",
             {{"name", "штаб"}, {"channel_type", "text"}, {"allowed_role_id", role}}, owner.access);
    ASSERT_EQ(created.status, 200) << created.body;
    std::string secret = created.body["id"];
    EXPECT_EQ(created.body["allowed_role_id"], role);

    // Without the role the member lists only the first channel, and the hidden one answers 404 to
    // reads and posts, as if it did not exist.
    EXPECT_EQ(get("/api/v1/servers/" + server + "/channels", member.access).body.size(), 1u);
    EXPECT_EQ(get("/api/v1/channels/" + secret + "/messages", member.access).status, 404);
    EXPECT_EQ(post_message(member, secret, "пусти").status, 404);

    EXPECT_EQ(call("PUT", "/api/v1/servers/" + server + "/members/" + member.id + "/roles/" + role, nullptr,
                   owner.access)
                  .status,
              204);
    // With the role the channel is listed and open to posts.
    EXPECT_EQ(get("/api/v1/servers/" + server + "/channels", member.access).body.size(), 2u);
    EXPECT_EQ(post_message(member, secret, "я в штабе").status, 200);
    auto members = get("/api/v1/servers/" + server + "/members", owner.access).body;
    // members[1] is expected to be the member, the second to join, with the role in its role_ids.
    EXPECT_EQ(members[1]["role_ids"], json::array({role}));

    // Lifting the restriction opens the channel to everyone.
    call("DELETE", "/api/v1/servers/" + server + "/members/" + member.id + "/roles/" + role, nullptr,
         owner.access);
    // Taking the role away hides the channel again, so only clearing allowed_role_id reopens it.
    EXPECT_EQ(get("/api/v1/channels/" + secret + "/messages", member.access).status, 404);
    EXPECT_EQ(
        call("PATCH", "/api/v1/channels/" + secret, {{"allowed_role_id", nullptr}}, owner.access).status,
        200);
    EXPECT_EQ(get("/api/v1/channels/" + secret + "/messages", member.access).status, 200);
}

TEST_F(Access, ConversationsAndSessionsBelongToTheirPeople) {
    auto anna = signup("anna");
    auto boris = signup("boris");
    auto eve = signup("eve");
    // Direct messages only between friends.
    auto refused = call("POST", "/api/v1/users/@me/dms", {{"friend_id", boris.id}}, anna.access);
    EXPECT_EQ(refused.status, 403);
    // A friend request names its target as username#discriminator, so Boris's tag is read from his
    // own profile first.
    auto request =
        call("POST", "/api/v1/users/@me/friend-requests",
             {{"username",
               "boris#" + get("/api/v1/users/@me", boris.access).body["discriminator"].get<std::string>()}},
             anna.access);
    ASSERT_EQ(request.status, 200) << request.body;
    // Only the recipient accepts.
    std::string rid = request.body["id"];
    // The sender cannot accept their own request: for them it is not found.
    EXPECT_EQ(
        call("POST", "/api/v1/users/@me/friend-requests/" + rid + "/accept", nullptr, anna.access).status,
        404);
    EXPECT_EQ(
        call("POST", "/api/v1/users/@me/friend-requests/" + rid + "/accept", nullptr, boris.access).status,
        200);
    auto dm = call("POST", "/api/v1/users/@me/dms", {{"friend_id", boris.id}}, anna.access);
    ASSERT_EQ(dm.status, 200);
    std::string path = "/api/v1/users/@me/dms/" + dm.body["id"].get<std::string>() + "/messages";
    EXPECT_EQ(call("POST", path, {{"content", "привет"}, {"client_nonce", "x"}}, anna.access).status, 200);
    EXPECT_EQ(get(path, boris.access).body.size(), 1u);
    // Eve, outside the conversation, gets 404 both reading and posting.
    EXPECT_EQ(get(path, eve.access).status, 404);
    EXPECT_EQ(call("POST", path, {{"content", "я тоже"}}, eve.access).status, 404);
    // The same pair gets the same conversation.
    EXPECT_EQ(call("POST", "/api/v1/users/@me/dms", {{"friend_id", anna.id}}, boris.access).body["id"],
              dm.body["id"]);
    // Groups only with the creator's friends.
    EXPECT_EQ(call("POST", "/api/v1/users/@me/group-dms",
                   {{"name", "Тусовка"}, {"member_ids", {boris.id, eve.id}}}, anna.access)
                  .status,
              403);
    // The group with Eve was refused because she is not Anna's friend; with Boris alone it is
    // made.
    auto group = call("POST", "/api/v1/users/@me/group-dms",
                      {{"name", "Тусовка"}, {"member_ids", {boris.id}}}, anna.access);
    EXPECT_EQ(group.body["kind"], "group");
    // Boris now sees the DM and the group; Eve sees none, since nothing was made with her.
    EXPECT_EQ(get("/api/v1/users/@me/dms", boris.access).body.size(), 2u);
    EXPECT_EQ(get("/api/v1/users/@me/dms", eve.access).body.size(), 0u);
}

}  // namespace
}  // namespace zelvo::testing
