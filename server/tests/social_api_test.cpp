// Friend requests by e-mail, name#tag and id; blocks; online friends.
#include "api_fixture.h"

namespace zelvo::testing {
namespace {

class SocialApi : public ApiTest {};

TEST_F(SocialApi, RequestsByEveryAddressAndTheirRefusals) {
    auto anna = signup("anna");
    auto boris = signup("boris");
    auto carl = signup("carl");
    auto dana = signup("dana");
    // Carl's discriminator is read back so the name#tag case can address him exactly.
    std::string carl_tag = get("/api/v1/users/@me", carl.access).body["discriminator"];
    const std::string path = "/api/v1/users/@me/friend-requests";
    struct Case {
        const char* why;
        json body;
        int status;
    };
    // The cases run in order against Anna's account: "again" is a 409 only because "by e-mail"
    // already created that request.
    const std::vector<Case> cases = {
        {"by e-mail", {{"email", "boris@example.test"}}, 200},
        {"again", {{"email", "boris@example.test"}}, 409},
        {"by name#tag", {{"username", "carl#" + carl_tag}}, 200},
        {"by id", {{"user_id", dana.id}}, 200},
        {"unknown e-mail", {{"email", "ghost@example.test"}}, 404},
        {"unknown tag", {{"username", "carl#" + std::string(carl_tag == "0001" ? "0002" : "0001")}}, 404},
        {"no tag", {{"username", "carl"}}, 400},
        {"myself", {{"user_id", anna.id}}, 400},
        {"nothing", json::object(), 400},
    };
    // All nine requests are sent by Anna; the failing ones must leave no request behind.
    for (const auto& c : cases) EXPECT_EQ(call("POST", path, c.body, anna.access).status, c.status) << c.why;

    // Boris's list holds exactly one entry, so the refused duplicate did not add a second request.
    auto requests = get(path, boris.access).body;
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["requester_id"], anna.id);
    EXPECT_EQ(requests[0]["recipient_id"], boris.id);
    // Boris's reverse request is refused with a hint to accept.
    EXPECT_EQ(call("POST", path, {{"user_id", anna.id}}, boris.access).status, 409);

    // Accepting answers with the accepter's friend list, which now holds only Anna.
    auto friends =
        call("POST", path + "/" + requests[0]["id"].get<std::string>() + "/accept", nullptr, boris.access);
    ASSERT_EQ(friends.body.size(), 1u);
    EXPECT_EQ(friends.body[0]["id"], anna.id);
    // Carl declines; the answer is what is left.
    std::string carl_req = get(path, carl.access).body[0]["id"];
    // Declining answers with the recipient's remaining requests; Carl had only Anna's, so the list
    // is empty.
    EXPECT_TRUE(call("DELETE", path + "/" + carl_req, nullptr, carl.access).body.empty());
    // Anna cancels hers to Dana.
    std::string dana_req = get(path, anna.access).body[0]["id"];
    // By now Boris has accepted and Carl declined, so Anna's first outgoing request is the one to
    // Dana.
    EXPECT_TRUE(call("DELETE", path + "/" + dana_req, nullptr, anna.access).body.empty());

    // Removing a friend answers with the remaining friends, and the next line shows the removal
    // holds for both sides.
    EXPECT_TRUE(call("DELETE", "/api/v1/users/@me/friends/" + anna.id, nullptr, boris.access).body.empty());
    EXPECT_TRUE(get("/api/v1/users/@me/friends", anna.access).body.empty());
}

TEST_F(SocialApi, BlockEndsFriendshipAndPendingRequests) {
    auto anna = signup("anna");
    auto boris = signup("boris");
    auto carl = signup("carl");
    // Anna and Boris become friends, and Carl leaves a pending request to Anna, so the block has
    // both kinds of link to end.
    std::string r =
        call("POST", "/api/v1/users/@me/friend-requests", {{"user_id", boris.id}}, anna.access).body["id"];
    call("POST", "/api/v1/users/@me/friend-requests/" + r + "/accept", nullptr, boris.access);
    call("POST", "/api/v1/users/@me/friend-requests", {{"user_id", anna.id}}, carl.access);

    // Blocking answers with the blocker's block list.
    auto blocked = call("POST", "/api/v1/users/@me/blocks/" + boris.id, nullptr, anna.access).body;
    ASSERT_EQ(blocked.size(), 1u);
    EXPECT_EQ(blocked[0]["id"], boris.id);
    call("POST", "/api/v1/users/@me/blocks/" + carl.id, nullptr, anna.access);
    // The friendship is gone on Boris's side too, not only on Anna's.
    EXPECT_TRUE(get("/api/v1/users/@me/friends", boris.access).body.empty());
    // Carl's pending request to Anna was dropped when she blocked him.
    EXPECT_TRUE(get("/api/v1/users/@me/friend-requests", anna.access).body.empty());
    // A blocked user cannot send a request to the one who blocked him.
    EXPECT_EQ(call("POST", "/api/v1/users/@me/friend-requests", {{"user_id", anna.id}}, boris.access).status,
              403);
    // Opening a direct conversation with a blocked user is refused as well.
    EXPECT_EQ(call("POST", "/api/v1/users/@me/dms", {{"friend_id", boris.id}}, anna.access).status, 403);

    // Unblocking Boris leaves Carl on the list, hence one entry; Boris may then send a request
    // again.
    EXPECT_EQ(call("DELETE", "/api/v1/users/@me/blocks/" + boris.id, nullptr, anna.access).body.size(), 1u);
    EXPECT_EQ(call("POST", "/api/v1/users/@me/friend-requests", {{"user_id", anna.id}}, boris.access).status,
              200);
}

TEST_F(SocialApi, OnlineFriendsAreConnectedAndNotInvisible) {
    auto anna = signup("anna");
    auto boris = signup("boris");
    auto carl = signup("carl");
    // Both become Anna's friends through the normal request and accept steps.
    for (const auto* other : {&boris, &carl}) {
        std::string r =
            call("POST", "/api/v1/users/@me/friend-requests", {{"user_id", other->id}}, anna.access)
                .body["id"];
        call("POST", "/api/v1/users/@me/friend-requests/" + r + "/accept", nullptr, other->access);
    }
    // Friends exist but none has a live connection, so no one is online.
    EXPECT_TRUE(get("/api/v1/users/@me/friends/online", anna.access).body.empty());
    // The returned connections are kept alive; a friend counts as online while one is open.
    auto b = connect(boris);
    auto c = connect(carl);
    EXPECT_EQ(get("/api/v1/users/@me/friends/online", anna.access).body.size(), 2u);
    // A friend sees the live status (strangers never do).
    EXPECT_EQ(get("/api/v1/users/" + boris.id, anna.access).body["status"], "online");
    // Carl stays connected but sets status offline, which hides him from the online list.
    call("POST", "/api/v1/users/@me/presence",
         {{"status", "offline"}, {"activity_name", nullptr}, {"streaming", false}}, carl.access);
    // The online list is an array of user ids.
    EXPECT_EQ(get("/api/v1/users/@me/friends/online", anna.access).body, json::array({boris.id}));
    // Closing Boris's only connection in the hub takes him offline, both in the list and in his
    // profile status.
    app->hub().leave(std::stoll(boris.id), b.get());
    EXPECT_TRUE(get("/api/v1/users/@me/friends/online", anna.access).body.empty());
    EXPECT_EQ(get("/api/v1/users/" + boris.id, anna.access).body["status"], "offline");
    // "away" is not among the accepted status values, so the presence call is refused.
    EXPECT_EQ(call("POST", "/api/v1/users/@me/presence", {{"status", "away"}}, carl.access).status, 400);
}

}  // namespace
}  // namespace zelvo::testing
