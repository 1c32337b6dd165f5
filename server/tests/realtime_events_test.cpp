// Who receives which event: the hub's fan-out rules, checked with recording connections.
#include "api_fixture.h"

namespace zelvo::testing {
namespace {

// Uses ApiTest's helpers (signup, make_server, join, connect, call) and its recording connections,
// whose frames hold every event sent to them and whose ops() lists the op of each frame in order.
class RealtimeEvents : public ApiTest {};

TEST_F(RealtimeEvents, ChannelEventsReachEveryoneWhoMaySeeTheChannel) {
    auto owner = signup("owner");
    auto member = signup("member");
    auto outsider = signup("outsider");
    auto [server, channel] = make_server(owner);
    join(member, server, owner);
    auto o = connect(owner);
    auto m = connect(member);
    auto m2 = connect(member);  // a second device
    auto x = connect(outsider);
    // Without this, the presence events that connecting produced would sit at the start of each
    // list and shift every index compared below.
    for (const auto& r : {o, m, m2, x}) r->frames.clear();  // presence of the connections themselves

    // Each of the six calls below emits one event, so the expected lists follow their order
    // exactly.
    std::string id = post_message(owner, channel, "привет").body["id"];
    call("POST", "/api/v1/channels/" + channel + "/typing", nullptr, member.access);
    call("PATCH", "/api/v1/messages/" + id, {{"content", "привет!"}}, owner.access);
    call("PUT", "/api/v1/channels/" + channel + "/messages/" + id + "/pin", nullptr, member.access);
    call("DELETE", "/api/v1/channels/" + channel + "/messages/" + id + "/pin", nullptr, member.access);
    call("DELETE", "/api/v1/messages/" + id, nullptr, owner.access);

    // The owner's list is the full sequence: the owner hears his own message events and also the
    // member's typing.
    const std::vector<std::string> all = {"message.create", "typing.start",  "message.update",
                                          "message.pin",    "message.unpin", "message.delete"};
    // The typer does not hear his own typing.
    EXPECT_EQ(o->ops(), all);
    // Removing index 1 drops "typing.start", which reaches neither of the member's connections,
    // not only the one that sent it.
    std::vector<std::string> without_typing = all;
    without_typing.erase(without_typing.begin() + 1);
    EXPECT_EQ(m->ops(), without_typing);
    EXPECT_EQ(m2->ops(), without_typing);
    // The outsider shares no server with the owner, so none of the six events reaches him.
    EXPECT_TRUE(x->frames.empty());

    // In the member's list, index 0 is create, 1 update, 2 pin, 3 unpin and 4 delete, because
    // typing is missing. In the owner's list, index 1 is typing.
    EXPECT_EQ(m->frames[0]["d"]["message"]["content"], "привет");
    EXPECT_EQ(o->frames[1]["d"],
              json({{"channel_id", channel}, {"user_id", member.id}, {"username", "member"}}));
    EXPECT_EQ(m->frames[1]["d"]["message"]["content"], "привет!");
    EXPECT_EQ(m->frames[2]["d"]["pinned_message"]["message_id"], id);
    // The unpin event carries only the two ids and no message body.
    EXPECT_EQ(m->frames[3]["d"], json({{"channel_id", channel}, {"message_id", id}}));
    EXPECT_EQ(m->frames[4]["d"]["message"]["id"], id);
}

TEST_F(RealtimeEvents, PrivateChannelEventsSkipMembersWithoutTheRole) {
    auto owner = signup("owner");
    auto member = signup("member");
    auto [server, general] = make_server(owner);
    join(member, server, owner);
    // The role is never given to the member, so the channel restricted to it below stays hidden
    // from him.
    std::string role =
        call("POST", "/api/v1/servers/" + server + "/roles", {{"name", "Штаб"}}, owner.access).body["id"];
    std::string secret =
        call("POST", "/api/v1/servers/" + server + "/channels",
             {{"name", "штаб"}, {"channel_type", "text"}, {"allowed_role_id", role}}, owner.access)
            .body["id"];
    // The owner has no connection here, so no presence frame reaches m. After the first post m
    // must still be empty, and the second post must add exactly one frame.
    auto m = connect(member);
    post_message(owner, secret, "тайна");
    EXPECT_TRUE(m->frames.empty());
    post_message(owner, general, "для всех");
    EXPECT_EQ(m->ops(), std::vector<std::string>{"message.create"});
}

TEST_F(RealtimeEvents, PresenceGoesToFriendsAndCoMembers) {
    auto anna = signup("anna");
    auto friend_ = signup("friend");
    auto comember = signup("comember");
    auto stranger = signup("stranger");
    // The friendship needs a request and then its acceptance by the other side. The comember is
    // tied to anna only through the server she joins.
    std::string r =
        call("POST", "/api/v1/users/@me/friend-requests", {{"user_id", friend_.id}}, anna.access).body["id"];
    call("POST", "/api/v1/users/@me/friend-requests/" + r + "/accept", nullptr, friend_.access);
    auto [server, channel] = make_server(comember);
    join(anna, server, comember);
    auto f = connect(friend_);
    auto c = connect(comember);
    auto s = connect(stranger);

    f->frames.clear();  // each other's presence
    c->frames.clear();
    auto first = connect(anna);
    // The expected list has a single online event at its start, so the second connection of an
    // already online user adds nothing.
    auto second = connect(anna);  // not announced again
    call("POST", "/api/v1/users/@me/presence",
         {{"status", "dnd"}, {"activity_name", "Factorio"}, {"streaming", false}}, anna.access);
    // Leaving the hub directly stands in for the sockets closing. Only one offline event is
    // expected at the end, so the first leave, with a connection still open, announces nothing.
    app->hub().leave(std::stoll(anna.id), first.get());
    app->hub().leave(std::stoll(anna.id), second.get());

    for (const auto& who : {f, c}) {
        // ASSERT rather than EXPECT, so the frames[0..2] reads below never run on a shorter list.
        ASSERT_EQ(who->ops(),
                  (std::vector<std::string>{"presence.online", "presence.update", "presence.online"}));
        EXPECT_EQ(who->frames[0]["d"], json({{"user_id", anna.id}, {"online", true}}));
        EXPECT_EQ(who->frames[1]["d"], json({{"user_id", anna.id},
                                             {"activity_name", "Factorio"},
                                             {"streaming", false},
                                             {"status", "dnd"}}));
        EXPECT_EQ(who->frames[2]["d"]["online"], false);
    }
    // The stranger is neither a friend of anna nor in her server, so even her online and offline
    // events skip him.
    EXPECT_TRUE(s->frames.empty());
    // After the last connection leaves, the profile reads "offline" even though anna had set her
    // status to "dnd".
    EXPECT_EQ(get("/api/v1/users/" + anna.id).body["status"], "offline");
}

// Builds a Hub with no App around it, to look at the frame objects themselves.
TEST_F(RealtimeEvents, EachEventIsSerialisedOnceForAllReceivers) {
    realtime::Hub hub;
    // Keeper keeps only the last frame it was sent. Frame acts like a pointer here: it is tested
    // for emptiness, dereferenced to text and compared through get().
    struct Keeper : realtime::Connection {
        void send(realtime::Frame frame) override { last = frame; }
        realtime::Frame last;
    };
    auto k1 = std::make_shared<Keeper>();
    auto k2 = std::make_shared<Keeper>();
    hub.join(1, k1);
    hub.join(2, k2);
    // User 2 is listed twice and user 3 has no connection; delivery still reaches both connected
    // users.
    hub.deliver({1, 2, 2, 3}, realtime::make_event("typing.start", "{}"));
    ASSERT_TRUE(k1->last && k2->last);
    // Equal pointers mean both receivers got the same serialised text, not two copies.
    EXPECT_EQ(k1->last.get(), k2->last.get());
    EXPECT_EQ(*k1->last, R"({"op":"typing.start","d":{}})");
    // Still 2 after delivering to user 3, so delivery opens no connection for an id it does not
    // know.
    EXPECT_EQ(hub.connection_count(), 2u);
}

}  // namespace
}  // namespace zelvo::testing
