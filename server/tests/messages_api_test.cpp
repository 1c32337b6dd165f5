// Messages, slow mode, attachments, pins, reactions, mention counts and channel settings.
#include "api_fixture.h"

namespace zelvo::testing {
namespace {

// Fixture giving each test an owner with a fresh server and channel, and a member who has joined
// that server.
class MessagesApi : public ApiTest {
protected:
    void SetUp() override {
        owner = signup("owner");
        member = signup("member");
        std::tie(server, channel) = make_server(owner);
        join(member, server, owner);
    }
    Account owner, member;
    std::string server, channel;
};

// Without a limit the list holds 100 messages as a bare JSON array, newest first. Of 105 posts,
// index 0 is n105 and index 99 is n(105 − 99) = n6, so the five oldest are left out.
TEST_F(MessagesApi, ListIsTheLatestHundredNewestFirst) {
    for (int i = 1; i <= 105; ++i)
        ASSERT_EQ(post_message(owner, channel, "n" + std::to_string(i)).status, 200);
    auto list = get("/api/v1/channels/" + channel + "/messages", member.access).body;
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list[0]["content"], "n105");
    EXPECT_EQ(list[99]["content"], "n6");
}

// `now` is the test clock in milliseconds and moves only when the test changes it. The member's
// first post starts a 10 s wait. At +4000 ms the refusal reports the remaining 10 − 4 = 6 s. The
// owner is exempt, even twice in a row, and a negative value for the setting is refused.
TEST_F(MessagesApi, SlowModeMakesAMemberWaitButNotTheOwner) {
    auto set = call("PATCH", "/api/v1/channels/" + channel, {{"slowmode_seconds", 10}}, owner.access);
    ASSERT_EQ(set.status, 200);
    EXPECT_EQ(set.body["slowmode_seconds"], 10);
    EXPECT_EQ(post_message(member, channel, "раз").status, 200);
    now += 4000;
    auto early = post_message(member, channel, "два");
    EXPECT_EQ(early.status, 429);
    EXPECT_EQ(early.body["error"]["message"],
              "Медленный режим: следующее сообщение можно отправить через 6 с");
    EXPECT_EQ(post_message(owner, channel, "владелец").status, 200);
    EXPECT_EQ(post_message(owner, channel, "владелец снова").status, 200);
    // This is exactly 10 000 ms after the first post. A wait equal to the slow-mode time is
    // enough, and the refused attempt at +4000 ms did not restart the wait.
    now += 6000;
    EXPECT_EQ(post_message(member, channel, "два").status, 200);
    EXPECT_EQ(call("PATCH", "/api/v1/channels/" + channel, {{"slowmode_seconds", -1}}, owner.access).status,
              400);
}

TEST_F(MessagesApi, BodiesAreCheckedStrictly) {
    const std::string path = "/api/v1/channels/" + channel + "/messages";
    // A valid attachment. Each case below changes one field of a copy of it.
    const json file = {{"file_name", "кот.png"},
                       {"content_type", "image/png"},
                       {"size_bytes", 1024},
                       {"storage_url", "blob:zelvo://localhost/1"},
                       {"kind", "image"}};
    // merge_patch applies JSON merge-patch rules. A null value therefore deletes the key, which is
    // how "no file name" drops file_name, and an empty object leaves the attachment unchanged.
    auto attach = [&](json change) {
        json a = file;
        a.merge_patch(change);
        return json{{"content", ""}, {"attachments", {a}}};
    };
    struct Case {
        const char* why;
        json body;
        int status;
    };
    // The cases show that content may be empty when an attachment is present, that 4000 characters
    // pass and 4001 fail, and that eleven attachments fail. They also show that a reply to an
    // unknown message is a 400, not a 404, and that `kind` must agree with the content type.
    const std::vector<Case> cases = {
        {"empty", {{"content", "  "}, {"attachments", json::array()}}, 400},
        {"no content", {{"attachments", json::array()}}, 400},
        {"content not text", {{"content", 42}}, 400},
        {"4001 characters", {{"content", std::string(4001, 'a')}}, 400},
        {"4000 characters", {{"content", std::string(4000, 'a')}}, 200},
        {"attachments not a list", {{"content", "x"}, {"attachments", "a"}}, 400},
        {"zero size", attach({{"size_bytes", 0}}), 400},
        {"kind contradicts type", attach({{"kind", "video"}}), 400},
        {"no file name", attach({{"file_name", nullptr}}), 400},
        {"only an attachment", attach(json::object()), 200},
        {"reply to nothing", {{"content", "x"}, {"reply_to_message_id", "999999"}}, 400},
        {"eleven attachments",
         {{"content", "x"},
          {"attachments", json::array({file, file, file, file, file, file, file, file, file, file, file})}},
         400},
    };
    for (const auto& c : cases) {
        now += 1000;
        auto a = call("POST", path, c.body, member.access);
        EXPECT_EQ(a.status, c.status) << c.why << " " << a.body;
        if (c.status == 400) {
            EXPECT_TRUE(a.body["error"]["message"].is_string()) << c.why;
        }
    }
    // The last case that succeeded is "only an attachment", because every case after it fails. The
    // newest message is therefore that post, and its attachment comes back exactly as sent.
    auto latest = get(path, member.access).body[0];
    ASSERT_EQ(latest["attachments"].size(), 1u);
    EXPECT_EQ(latest["attachments"][0]["file_name"], "кот.png");
    EXPECT_EQ(latest["attachments"][0]["size_bytes"], 1024);
    EXPECT_EQ(latest["attachments"][0]["storage_url"], "blob:zelvo://localhost/1");

    std::string first = latest["id"];
    auto reply = call("POST", path, {{"content", "ответ"}, {"reply_to_message_id", first}}, member.access);
    EXPECT_EQ(reply.body["reply_to_message_id"], first);
}

// An edit returns the new content and sets updated_at to a string. Pins are listed with the most
// recently pinned first (b before a) and carry the message's current, edited content. Deleting a
// pinned message also removes its pin.
TEST_F(MessagesApi, EditMarksTheMessageAndPinsAreNewestFirst) {
    std::string a = post_message(member, channel, "первое").body["id"];
    std::string b = post_message(member, channel, "второе").body["id"];
    now += 1000;
    auto edited = call("PATCH", "/api/v1/messages/" + a, {{"content", "первое!"}}, member.access);
    EXPECT_EQ(edited.body["content"], "первое!");
    EXPECT_TRUE(edited.body["updated_at"].is_string());
    const std::string base = "/api/v1/channels/" + channel + "/messages/";
    EXPECT_EQ(call("PUT", base + a + "/pin", nullptr, member.access).body["message_id"], a);
    call("PUT", base + b + "/pin", nullptr, member.access);
    auto pins = get("/api/v1/channels/" + channel + "/pins", owner.access).body;
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0]["message_id"], b);
    EXPECT_EQ(pins[1]["content"], "первое!");
    EXPECT_EQ(call("DELETE", base + b + "/pin", nullptr, member.access).status, 204);
    EXPECT_EQ(get("/api/v1/channels/" + channel + "/pins", owner.access).body.size(), 1u);
    // A message addressed through another channel's path is not found.
    auto [other_server, other] = make_server(owner, "Другой");
    // The message exists but not in `other`, so the path's channel must match the message's
    // channel, even for the owner of both servers.
    EXPECT_EQ(
        call("PUT", "/api/v1/channels/" + other + "/messages/" + a + "/pin", nullptr, owner.access).status,
        404);
    EXPECT_EQ(call("DELETE", "/api/v1/messages/" + a, nullptr, member.access).status, 204);
    EXPECT_TRUE(get("/api/v1/channels/" + channel + "/pins", owner.access).body.empty());
}

// Emoji are sent percent-encoded as UTF-8 in the path. Each PUT or DELETE answers with the
// message's whole reaction list, where reacted_by_me is judged for the caller. Repeating a
// reaction is not counted again.
TEST_F(MessagesApi, ReactionsCountPerEmojiAndUnderscoreMeansAll) {
    std::string m = post_message(owner, channel, "голосуем").body["id"];
    const std::string base = "/api/v1/channels/" + channel + "/messages/" + m + "/reactions/";
    const std::string thumbs = "%F0%9F%91%8D", fire = "%F0%9F%94%A5";
    call("PUT", base + thumbs, nullptr, owner.access);
    call("PUT", base + thumbs, nullptr, owner.access);  // twice counts once
    auto after = call("PUT", base + thumbs, nullptr, member.access).body;
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]["emoji_name"], "👍");
    EXPECT_EQ(after[0]["count"], 2);
    EXPECT_EQ(after[0]["reacted_by_me"], true);
    call("PUT", base + fire, nullptr, member.access);

    // From the owner's view, 🔥 is second here and was added only by the member.
    auto mine = get(base + "_", owner.access).body;
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[1]["emoji_name"], "🔥");
    EXPECT_EQ(mine[1]["reacted_by_me"], false);
    EXPECT_EQ(get(base + thumbs + "/users", owner.access).body.size(), 2u);
    EXPECT_EQ(get(base + fire + "/users", owner.access).body[0]["username"], "member");

    auto removed = call("DELETE", base + thumbs, nullptr, owner.access).body;
    EXPECT_EQ(removed[0]["count"], 1);
    EXPECT_EQ(removed[0]["reacted_by_me"], false);
    // `_` removes all of the caller's own reactions, nobody else's.
    call("PUT", base + fire, nullptr, owner.access);
    // The member held 👍 and 🔥, and both are removed. 👍 had already dropped to the member's single
    // count after the owner's delete, so it disappears. 🔥 keeps the owner's 1, leaving one entry.
    auto cleared = call("DELETE", base + "_", nullptr, member.access).body;
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0]["emoji_name"], "🔥");
    EXPECT_EQ(cleared[0]["count"], 1);
}

// Mentions by id ("<@id>") and by name ("@member!") count. "@memberless" does not, because the
// name must end there. The member's own post comes first, so only the owner's two later mentions
// are unread, which gives a count of 2.
TEST_F(MessagesApi, MentionCountsCountUnreadMentionsByIdOrName) {
    // Writing in a channel counts as having read it up to there.
    post_message(member, channel, "<@" + member.id + "> сам себе");
    post_message(owner, channel, "<@" + member.id + "> глянь");
    post_message(owner, channel, "эй @member!");
    post_message(owner, channel, "@memberless это не тебе");
    post_message(owner, channel, "просто текст");
    auto counts = get("/api/v1/users/@me/mentions", member.access).body;
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0]["channel_id"], channel);
    EXPECT_EQ(counts[0]["count"], 2);
    // Reading the channel clears its count.
    get("/api/v1/channels/" + channel + "/messages", member.access);
    EXPECT_TRUE(get("/api/v1/users/@me/mentions", member.access).body.empty());
}

// Only the types used here are accepted: "forum" and a blank name are refused. Moving the category
// to position 0 gives the order category, text, voice. A topic can be cleared with null and is
// limited to 1024 characters. is_nsfw must be a boolean.
TEST_F(MessagesApi, ChannelSettingsAndOrder) {
    const std::string list = "/api/v1/servers/" + server + "/channels";
    std::string voice =
        call("POST", list, {{"name", "Голос"}, {"channel_type", "voice"}}, owner.access).body["id"];
    std::string cat =
        call("POST", list, {{"name", "Разное"}, {"channel_type", "category"}}, owner.access).body["id"];
    EXPECT_EQ(call("POST", list, {{"name", "x"}, {"channel_type", "forum"}}, owner.access).status, 400);
    EXPECT_EQ(call("POST", list, {{"name", " "}, {"channel_type", "text"}}, owner.access).status, 400);

    auto moved = call("PATCH", "/api/v1/channels/" + cat, {{"position", 0}}, owner.access);
    EXPECT_EQ(moved.body["position"], 0);
    auto order = get(list, member.access).body;
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0]["id"], cat);
    EXPECT_EQ(order[1]["id"], channel);
    EXPECT_EQ(order[2]["id"], voice);
    // After the move, positions are renumbered from 0 with no gaps, so each equals its index in
    // the list.
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i]["position"], i);

    auto topic = call("PATCH", "/api/v1/channels/" + channel, {{"topic", "О погоде"}}, owner.access);
    EXPECT_EQ(topic.body["topic"], "О погоде");
    EXPECT_TRUE(call("PATCH", "/api/v1/channels/" + channel, {{"topic", nullptr}}, owner.access)
                    .body["topic"]
                    .is_null());
    EXPECT_EQ(call("PATCH", "/api/v1/channels/" + channel, {{"topic", std::string(1025, 'a')}}, owner.access)
                  .status,
              400);
    EXPECT_EQ(call("PATCH", "/api/v1/channels/" + channel, {{"is_nsfw", true}}, owner.access).body["is_nsfw"],
              true);
    EXPECT_EQ(call("PATCH", "/api/v1/channels/" + channel, {{"is_nsfw", "yes"}}, owner.access).status, 400);

    // A voice token is refused for a text channel. For a voice channel with no voice server set
    // up, the answer is 503 with a message.
    EXPECT_EQ(call("POST", "/api/v1/channels/" + channel + "/voice-token", nullptr, owner.access).status,
              400);
    auto no_livekit = call("POST", "/api/v1/channels/" + voice + "/voice-token", nullptr, member.access);
    EXPECT_EQ(no_livekit.status, 503);
    EXPECT_EQ(no_livekit.body["error"]["message"], "Голосовой сервер не настроен");

    EXPECT_EQ(call("DELETE", "/api/v1/channels/" + voice, nullptr, member.access).status, 403);
    EXPECT_EQ(call("DELETE", "/api/v1/channels/" + voice, nullptr, owner.access).status, 204);
    EXPECT_EQ(get(list, member.access).body.size(), 2u);
}

// A plain member may create an invite. Joining a second time is still a 200 and adds nobody: the
// server keeps three members, namely the owner, the member and the third account.
TEST_F(MessagesApi, InvitesJoinOnceAndCodesAreTakenFromTheEncodedPath) {
    auto third = signup("third");
    std::string code =
        call("POST", "/api/v1/servers/" + server + "/invites", json::object(), member.access).body["code"];
    EXPECT_GE(code.size(), 8u);
    EXPECT_EQ(call("POST", "/api/v1/invites/" + code + "/join", nullptr, third.access).body["id"], server);
    EXPECT_EQ(call("POST", "/api/v1/invites/" + code + "/join", nullptr, third.access).status, 200);
    EXPECT_EQ(get("/api/v1/servers/" + server + "/members", third.access).body.size(), 3u);
    // The code arrives percent-encoded with "%2F" and "%3F". It is taken from the path as one
    // value and refused as an invalid invite, without splitting the route.
    auto bad = call("POST", "/api/v1/invites/a%2Fb%3Fc/join", nullptr, third.access);
    EXPECT_EQ(bad.status, 404);
    EXPECT_EQ(bad.body["error"]["message"], "Приглашение недействительно или устарело");
    // This profile read uses no access token. server_count is 1 because the third account joined
    // only this server.
    EXPECT_EQ(get("/api/v1/users/" + third.id).body["server_count"], 1);
}

}  // namespace
}  // namespace zelvo::testing
