// Live reactions and live conversations: who receives the events, and what each
// recipient is told.
#include "api_fixture.h"

namespace zelvo::testing {
namespace {

class LiveUpdates : public ApiTest {
protected:
    // a sends a friend request to b, and b accepts it using the id returned in the request's
    // answer; the accept must return 200.
    void befriend(const Account& a, const Account& b) {
        std::string r =
            call("POST", "/api/v1/users/@me/friend-requests", {{"user_id", b.id}}, a.access).body["id"];
        ASSERT_EQ(
            call("POST", "/api/v1/users/@me/friend-requests/" + r + "/accept", nullptr, b.access).status,
            200);
    }
    /// The frames of `op` a connection received.
    static std::vector<json> of(const Recorder& r, const std::string& op) {
        // Collects the "d" payloads of the frames whose "op" matches, in arrival order, so back()
        // is the latest event and size() is the number of events.
        std::vector<json> out;
        for (const auto& f : r.frames)
            if (f["op"] == op) out.push_back(f["d"]);
        return out;
    }
};

// The owner and the member read the channel, the member from two connections, while the outsider
// has not joined the server. The reaction paths use percent-encoded emoji names.
TEST_F(LiveUpdates, ReactionsReachTheChannelsReadersEachWithTheirOwnMark) {
    auto owner = signup("owner");
    auto member = signup("member");
    auto outsider = signup("outsider");
    auto [server, channel] = make_server(owner);
    join(member, server, owner);
    std::string message = post_message(owner, channel, "голосуем").body["id"];
    auto o = connect(owner);
    auto m = connect(member);
    auto m2 = connect(member);  // a second device
    auto x = connect(outsider);
    const std::string base = "/api/v1/channels/" + channel + "/messages/" + message + "/reactions/";
    const std::string thumbs = "%F0%9F%91%8D", fire = "%F0%9F%94%A5";

    // After each change every reader's event equals what that reader would be answered.
    const json about = {{"channel_id", channel}, {"message_id", message}};
    // For each reader connection, the last reaction event must equal the list that same reader
    // gets from GET on the "_" path, so reacted_by_me differs from reader to reader. Both of the
    // member's devices are checked.
    auto check = [&](const char* step) {
        for (auto [who, recorder] : {std::pair{&owner, o}, std::pair{&member, m}, std::pair{&member, m2}}) {
            auto events = of(*recorder, "message.reactions");
            ASSERT_FALSE(events.empty()) << step;
            json expected = about;
            expected["reactions"] = get(base + "_", who->access).body;
            EXPECT_EQ(events.back(), expected) << step << " " << who->username;
        }
    };
    call("PUT", base + thumbs, nullptr, member.access);
    check("member adds");
    // The owner sees the member's reaction counted but not marked as its own.
    EXPECT_EQ(of(*o, "message.reactions").back()["reactions"],
              json::parse(R"([{"emoji_name":"👍","count":1,"reacted_by_me":false}])"));
    call("PUT", base + thumbs, nullptr, owner.access);
    call("PUT", base + fire, nullptr, owner.access);
    check("owner adds two");
    EXPECT_EQ(of(*m, "message.reactions").back()["reactions"],
              json::parse(R"([{"emoji_name":"👍","count":2,"reacted_by_me":true},
                              {"emoji_name":"🔥","count":1,"reacted_by_me":false}])"));
    call("DELETE", base + "_", nullptr, owner.access);
    check("owner removes all");
    // Four changes so far, each sending one event: the member's add, the owner's two adds, and the
    // owner's removal.
    EXPECT_EQ(of(*m, "message.reactions").size(), 4u);

    // Nothing changes, nothing is sent.
    call("PUT", base + thumbs, nullptr, member.access);
    call("DELETE", base + fire, nullptr, member.access);
    // The member adding a reaction it already has and removing one it never added change nothing,
    // so no event is sent. The outsider receives no reaction events at any step.
    EXPECT_EQ(of(*m, "message.reactions").size(), 4u);
    EXPECT_TRUE(of(*x, "message.reactions").empty());
}

// The channel is limited to a role the member lacks. The owner's reaction reaches only the owner.
// The member's own attempt gets 404 and adds no event for anyone.
TEST_F(LiveUpdates, ReactionsInARestrictedChannelSkipMembersWithoutTheRole) {
    auto owner = signup("owner");
    auto member = signup("member");
    auto [server, general] = make_server(owner);
    join(member, server, owner);
    std::string role =
        call("POST", "/api/v1/servers/" + server + "/roles", {{"name", "Штаб"}}, owner.access).body["id"];
    std::string secret =
        call("POST", "/api/v1/servers/" + server + "/channels",
             {{"name", "штаб"}, {"channel_type", "text"}, {"allowed_role_id", role}}, owner.access)
            .body["id"];
    std::string message = post_message(owner, secret, "тайна").body["id"];
    auto o = connect(owner);
    auto m = connect(member);
    auto path = "/api/v1/channels/" + secret + "/messages/" + message + "/reactions/%F0%9F%91%8D";
    ASSERT_EQ(call("PUT", path, nullptr, owner.access).status, 200);
    EXPECT_EQ(of(*o, "message.reactions").size(), 1u);
    EXPECT_TRUE(of(*m, "message.reactions").empty());
    EXPECT_EQ(call("PUT", path, nullptr, member.access).status, 404);
    EXPECT_EQ(of(*o, "message.reactions").size(), 1u);
}

TEST_F(LiveUpdates, ConversationEventsReachItsMembersOnly) {
    auto anna = signup("anna");
    auto boris = signup("boris");
    auto carl = signup("carl");
    auto dave = signup("dave");
    befriend(anna, boris);
    befriend(anna, carl);
    auto a = connect(anna);
    auto b = connect(boris);
    auto c = connect(carl);
    auto d = connect(dave);

    // anna opens a conversation with her friend boris. boris receives one dm.create whose "dm"
    // equals the first entry of his own list, and its friend_id is anna.
    auto opened = call("POST", "/api/v1/users/@me/dms", {{"friend_id", boris.id}}, anna.access);
    ASSERT_EQ(opened.status, 200) << opened.body;
    std::string dm = opened.body["id"];
    ASSERT_EQ(of(*b, "dm.create").size(), 1u);
    EXPECT_EQ(of(*b, "dm.create")[0], json({{"dm", get("/api/v1/users/@me/dms", boris.access).body[0]}}));
    EXPECT_EQ(of(*b, "dm.create")[0]["dm"]["friend_id"], anna.id);
    // Opening it again creates nothing new.
    call("POST", "/api/v1/users/@me/dms", {{"friend_id", anna.id}}, boris.access);
    // anna, who opened it, receives no dm.create. boris opening the same pair again sends nothing,
    // so the total across both stays at one.
    EXPECT_EQ(of(*a, "dm.create").size() + of(*b, "dm.create").size(), 1u);

    auto sent = call("POST", "/api/v1/users/@me/dms/" + dm + "/messages",
                     {{"content", "привет"}, {"client_nonce", "n-1"}}, anna.access);
    ASSERT_EQ(sent.status, 200) << sent.body;
    EXPECT_EQ(sent.body["dm_id"], dm);
    // Both members receive one dm.message.create, and its "message" equals what the POST answered
    // to the sender.
    for (const auto& r : {a, b}) {
        ASSERT_EQ(of(*r, "dm.message.create").size(), 1u);
        EXPECT_EQ(of(*r, "dm.message.create")[0], json({{"message", sent.body}}));
    }

    auto group = call("POST", "/api/v1/users/@me/group-dms",
                      {{"name", "Тройка"}, {"member_ids", {boris.id, carl.id}}}, anna.access);
    ASSERT_EQ(group.status, 200) << group.body;
    // The creator of the group is not sent dm.create. Each invited member gets one that matches
    // the creation answer and the last entry of that member's own list.
    EXPECT_EQ(of(*a, "dm.create").size(), 0u);
    for (const auto& [r, who] : {std::pair{b, &boris}, std::pair{c, &carl}}) {
        auto events = of(*r, "dm.create");
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back()["dm"], group.body);
        EXPECT_EQ(events.back()["dm"], get("/api/v1/users/@me/dms", who->access).body.back());
    }
    call("POST", "/api/v1/users/@me/dms/" + group.body["id"].get<std::string>() + "/messages",
         {{"content", "всем"}, {"client_nonce", "n-2"}}, carl.access);
    // carl's group message reaches all three members, so anna and boris now have two message
    // events each, one from the first conversation and one from the group. dave belongs to neither
    // conversation and receives nothing.
    EXPECT_EQ(of(*a, "dm.message.create").size(), 2u);
    EXPECT_EQ(of(*b, "dm.message.create").size(), 2u);
    EXPECT_EQ(of(*c, "dm.message.create").size(), 1u);  // the first conversation is not carl's
    EXPECT_TRUE(of(*d, "dm.message.create").empty());
    EXPECT_TRUE(of(*d, "dm.create").empty());

    // A message to someone who blocked the sender is refused and goes nowhere.
    call("POST", "/api/v1/users/@me/blocks/" + anna.id, nullptr, boris.access);
    auto refused = call("POST", "/api/v1/users/@me/dms/" + dm + "/messages",
                        {{"content", "ау"}, {"client_nonce", "n-3"}}, anna.access);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(of(*a, "dm.message.create").size(), 2u);
    EXPECT_EQ(of(*b, "dm.message.create").size(), 2u);
}

}  // namespace
}  // namespace zelvo::testing
