// What a hostile client tries through the API: sessions that should be over, guessing
// passwords and codes, discovering accounts, reused ids, oversized or deeply nested
// bodies, and roles whose removal would open private channels.
#include <deque>

#include "api_fixture.h"
#include "handlers/routes.h"
#include "store/migrations.h"

namespace zelvo::testing {
namespace {

// Hardening wraps the login and refresh calls and extracts the error text from an answer body,
// which the throttling and discovery tests compare.
class Hardening : public ApiTest {
public:
    Answer login(const std::string& email, const std::string& password) {
        return call("POST", "/api/v1/auth/login", {{"email", email}, {"password", password}});
    }
    Answer refresh(const std::string& token) {
        return call("POST", "/api/v1/auth/refresh", {{"refresh_token", token}});
    }
    std::string message(const Answer& a) { return a.body["error"]["message"]; }
};

// Each case opens two realtime connections for the victim: one on its signup session and one on a
// second login. The ended session's connection must close once with 4001 and get no more events.
// The other stays open and still receives message.create, except after a password reset, which
// closes it too.
TEST_F(Hardening, EndingASessionClosesItsRealtimeConnectionsAsSignedOut) {
    struct Case {
        const char* why;
        // Ends (at least) the session of `victim`; `other` is a second session of the same user.
        std::function<void(Hardening&, const Account& victim, const std::string& other_access)> end;
        bool other_closed;
    };
    const std::vector<Case> cases = {
        {"logout",
         [](Hardening& t, const Account& v, const std::string&) {
             EXPECT_EQ(t.call("POST", "/api/v1/auth/logout", {{"refresh_token", v.refresh}}).status, 204);
         },
         false},
        {"ending this session from another",
         [](Hardening& t, const Account&, const std::string& other) {
             // This case relies on the first listed session being the victim's signup session
             // rather than the caller's own.
             std::string id = t.get("/api/v1/auth/sessions", other).body[0]["id"];
             EXPECT_EQ(t.call("DELETE", "/api/v1/auth/sessions/" + id, nullptr, other).status, 204);
         },
         false},
        {"ending the other sessions from another",
         [](Hardening& t, const Account&, const std::string& other) {
             // Deleting sessions from the second login ends the others, the victim's included,
             // while the caller's stays.
             EXPECT_EQ(t.call("DELETE", "/api/v1/auth/sessions", json::object(), other).status, 204);
         },
         false},
        {"a password change elsewhere",
         [](Hardening& t, const Account&, const std::string& other) {
             // Changing the password from the second session ends the victim's session but keeps
             // the one that made the change.
             EXPECT_EQ(t.call("PATCH", "/api/v1/auth/password",
                              {{"current_password", "password-1"}, {"new_password", "password-2"}}, other)
                           .status,
                       204);
         },
         false},
        {"a password reset",
         [](Hardening& t, const Account& v, const std::string&) {
             // The reset uses the dev_reset_token from the forgot answer and is made without any
             // session; it is expected to end both of the victim's sessions.
             std::string token =
                 t.call("POST", "/api/v1/auth/password/forgot", {{"email", v.username + "@example.test"}})
                     .body["dev_reset_token"];
             EXPECT_EQ(
                 t.call("POST", "/api/v1/auth/password/reset", {{"token", token}, {"password", "password-3"}})
                     .status,
                 204);
         },
         true},
        {"a reused refresh token",
         [](Hardening& t, const Account& v, const std::string&) {
             // The first refresh rotates the token. Presenting the old one again two minutes later
             // is answered 401 and must end the victim's session.
             t.refresh(v.refresh);
             t.now += 2 * 60 * 1000;  // past the grace for a lost answer
             EXPECT_EQ(t.refresh(v.refresh).status, 401);
         },
         false},
    };
    // n is incremented inside the victim's name, so each case gets new names: victim0 and friend1,
    // then victim1 and friend2.
    int n = 0;
    for (const auto& c : cases) {
        auto victim = signup("victim" + std::to_string(n++));
        auto friend_ = signup("friend" + std::to_string(n));
        std::string other = login(victim.username + "@example.test", "password-1").body["access_token"];
        auto [server, channel] = make_server(friend_);
        // Joining the friend's server makes the victim a member, so the friend's message would
        // reach its connections if they were still live.
        join(victim, server, friend_);
        auto mine = connect(victim);
        auto elsewhere = connect(victim, other);
        c.end(*this, victim, other);
        EXPECT_EQ(mine->close_codes, std::vector<std::uint16_t>{4001}) << c.why;
        EXPECT_EQ(elsewhere->close_codes.size(), c.other_closed ? 1u : 0u) << c.why;
        auto before = mine->frames.size();
        post_message(friend_, channel, "после выхода");
        EXPECT_EQ(mine->frames.size(), before) << c.why << ": events still reach an ended session";
        // When the second session survives, the friend's message must be the last frame it
        // received.
        if (!c.other_closed) {
            EXPECT_EQ(elsewhere->frames.back()["op"], "message.create") << c.why;
        }
    }
}

// In minutes: both connect at 0, and anna renews at 45. At 61 both first access tokens are over an
// hour old, and the sweep closes only boris. Anna's renewed token from minute 45 is past its hour
// at 106, so the next sweep closes hers too.
TEST_F(Hardening, AConnectionEndsWithItsAccessTokenUnlessTheSessionIsRenewed) {
    auto anna = signup("anna");
    auto boris = signup("boris");
    auto kept = connect(anna);
    auto lapsed = connect(boris);
    now += 45 * 60 * 1000;
    ASSERT_EQ(refresh(anna.refresh).status, 200);
    now += 16 * 60 * 1000;  // both first tokens are past their hour
    // Connections are closed by app->sweep, not at the moment a token expires, so the sweep is
    // called after each jump.
    app->sweep();
    EXPECT_EQ(lapsed->close_codes, std::vector<std::uint16_t>{4001});
    EXPECT_TRUE(kept->close_codes.empty());
    now += 45 * 60 * 1000;  // and the renewed one too
    app->sweep();
    EXPECT_EQ(kept->close_codes, std::vector<std::uint16_t>{4001});
}

TEST_F(Hardening, ALostRenewalAnswerCanBeFetchedAgainBriefly) {
    auto anna = signup("anna");
    auto first = refresh(anna.refresh);
    ASSERT_EQ(first.status, 200);
    auto again = refresh(anna.refresh);
    ASSERT_EQ(again.status, 200);
    // Within the grace period the same old refresh token returns a body identical to the first
    // answer, and that access token works.
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(get("/api/v1/users/@me", first.body["access_token"]).status, 200);
    // Once the new token has been used, the old one is a copy again.
    auto second = refresh(first.body["refresh_token"]);
    ASSERT_EQ(second.status, 200);
    EXPECT_EQ(refresh(anna.refresh).status, 401);
    EXPECT_EQ(get("/api/v1/users/@me", second.body["access_token"]).status, 401);

    // And after the grace period it is one too.
    auto boris = signup("boris");
    ASSERT_EQ(refresh(boris.refresh).status, 200);
    // 61 seconds is past the grace period, so the old token is refused even though its successor
    // was never used.
    now += 61 * 1000;
    EXPECT_EQ(refresh(boris.refresh).status, 401);
}

TEST_F(Hardening, WrongPasswordsAreThrottledWithoutLockingTheOwnerOutForLong) {
    signup("anna");
    // From one address, five wrong passwords make even the right password answer 429. Retry-After
    // is 60, and the message contains the same number.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(login("anna@example.test", "guess-" + std::to_string(i)).status, 401);
    auto refused = login("anna@example.test", "password-1");
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(message(refused),
              "Слишком много попыток. Повторите через " + last_header("Retry-After") + " с.");
    EXPECT_EQ(last_header("Retry-After"), "60");
    // The owner, elsewhere, still gets in.
    peer = "198.51.100.7";
    // Another address still signs in, because the first limit is kept per address.
    EXPECT_EQ(login("anna@example.test", "password-1").status, 200);
    // Guesses from many addresses meet the account's own limit, which frees up in seconds.
    for (int i = 0; i < 5; ++i) {
        peer = "203.0.113." + std::to_string(i);
        login("anna@example.test", "guess");
    }
    peer = "198.51.100.8";
    EXPECT_EQ(login("anna@example.test", "password-1").status, 429);
    EXPECT_LE(std::stoi(last_header("Retry-After")), 30);
    now += 30 * 1000;
    EXPECT_EQ(login("anna@example.test", "password-1").status, 200);
    // One minute on, a new address still signs in, so the earlier failures do not keep the account
    // locked.
    peer = "192.0.2.1";
    now += 60 * 1000;
    EXPECT_EQ(login("anna@example.test", "password-1").status, 200);
}

TEST_F(Hardening, OneAddressCannotAskForUnboundedPasswordHashes) {
    int answered = 0;
    // Of 40 sign-ins for unknown emails from one address, only the first 20 get the ordinary 401;
    // the address's failure limit refuses the rest.
    for (int i = 0; i < 40; ++i)
        if (login("nobody" + std::to_string(i) + "@example.test", "password-1").status == 401) ++answered;
    EXPECT_EQ(answered, 20);  // the address's failures run out before its hashes do
    // Registration still succeeds after those failures, so it is counted separately. After 21
    // registrations from this address, the next is refused with 429.
    auto reg = call("POST", "/api/v1/auth/register",
                    {{"username", "x"},
                     {"email", "x@example.test"},
                     {"password", "password-1"},
                     {"accepted_terms", true}});
    EXPECT_EQ(reg.status, 200);
    for (int i = 0; i < 20; ++i)
        call("POST", "/api/v1/auth/register",
             {{"username", "x"},
              {"email", "x" + std::to_string(i) + "@example.test"},
              {"password", "password-1"},
              {"accepted_terms", true}});
    EXPECT_EQ(call("POST", "/api/v1/auth/register",
                   {{"username", "y"},
                    {"email", "y@example.test"},
                    {"password", "password-1"},
                    {"accepted_terms", true}})
                  .status,
              429);
}

TEST_F(Hardening, CodesCannotBeGuessedByAskingForNewOnes) {
    auto reg = call("POST", "/api/v1/auth/register",
                    {{"username", "anna"},
                     {"email", "anna@example.test"},
                     {"password", "password-1"},
                     {"accepted_terms", true}});
    std::string code = reg.body["dev_verification_code"];
    // The wrong guess is chosen so it always differs from the real code.
    std::string wrong = code == "000000" ? "111111" : "000000";
    auto verify = [&](const std::string& c) {
        return call("POST", "/api/v1/auth/email/verify", {{"email", "anna@example.test"}, {"code", c}});
    };
    auto resend = [&] { return call("POST", "/api/v1/auth/email/resend", {{"email", "anna@example.test"}}); };
    // Wrong tries are counted across codes. Four with the first code and one with the resent code
    // make five, after which even the correct fresh code gets 429.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(verify(wrong).status, 400);
    // A new code does not bring the tries back.
    std::string fresh = resend().body["dev_code"];
    wrong = fresh == "000000" ? "111111" : "000000";
    EXPECT_EQ(verify(wrong).status, 400);
    auto refused = verify(fresh);
    EXPECT_EQ(refused.status, 429);
    EXPECT_FALSE(last_header("Retry-After").empty());
    // Resends themselves run out (one went with the registration).
    EXPECT_EQ(resend().status, 200);
    // With the registration, three codes have been sent, and the fourth request is refused.
    EXPECT_EQ(resend().status, 429);
    // In time both come back, and the newest code works.
    now += 5 * 60 * 1000;
    fresh = resend().body["dev_code"];
    // After five minutes both the tries and the sends are available again.
    EXPECT_EQ(verify(fresh).status, 200);
}

TEST_F(Hardening, RegistrationAndCodesTellNobodyWhichAddressesAreTaken) {
    signup("anna");
    // The taken email differs only in case. It still answers 200 with a six-digit code, like a new
    // email, so the response does not show that the address is in use.
    auto taken = call("POST", "/api/v1/auth/register",
                      {{"username", "mallory"},
                       {"email", "ANNA@example.test"},
                       {"password", "password-9"},
                       {"accepted_terms", true}});
    auto free = call("POST", "/api/v1/auth/register",
                     {{"username", "mallory"},
                      {"email", "new@example.test"},
                      {"password", "password-9"},
                      {"accepted_terms", true}});
    ASSERT_EQ(taken.status, 200);
    ASSERT_EQ(free.status, 200);
    EXPECT_EQ(taken.body["dev_verification_code"].get<std::string>().size(), 6u);
    // The decoy code opens nothing, and says no more than a wrong code.
    auto verify = call("POST", "/api/v1/auth/email/verify",
                       {{"email", "anna@example.test"}, {"code", taken.body["dev_verification_code"]}});
    EXPECT_EQ(verify.status, 400);
    EXPECT_EQ(message(verify), "Неверный код подтверждения");
    auto ghost =
        call("POST", "/api/v1/auth/email/verify", {{"email", "ghost@example.test"}, {"code", "123456"}});
    // A verify for an email with no account returns exactly the same body as the failed decoy, so
    // the two cannot be told apart.
    EXPECT_EQ(ghost.body, verify.body);
    EXPECT_EQ(login("anna@example.test", "password-1").status, 200);  // the account is untouched

    // Sign-in checks a password hash for unknown addresses too, so it takes as long.
    int hashed = 0;
    // offload becomes a counter that runs each task at once. A known and an unknown email must
    // each cost one hash.
    app->context().offload = [&](std::function<void()> task) {
        ++hashed;
        task();
        return true;
    };
    EXPECT_EQ(login("anna@example.test", "wrong-password").status, 401);
    EXPECT_EQ(login("ghost@example.test", "wrong-password").status, 401);
    EXPECT_EQ(hashed, 2);
}

TEST_F(Hardening, PasswordHashingWaitsOffTheLoopAndAFullQueueIsRefused) {
    signup("anna");
    std::deque<std::function<void()>> queued;
    app->context().offload = [&](std::function<void()> task) {
        // This queue holds one task, so the first sign-in's hash waits and the router returns a
        // deferred result instead of an answer.
        if (queued.size() >= 1) return false;
        queued.push_back(std::move(task));
        return true;
    };
    http::Request r;
    r.method = "POST";
    r.path = "/api/v1/auth/login";
    r.body = json({{"email", "anna@example.test"}, {"password", "password-1"}}).dump();
    auto pending = app->router().handle(r);
    ASSERT_TRUE(pending.deferred);
    std::optional<http::Response> answer;
    // The continuation passed to deferred stores the response, which stays empty until the queued
    // hash runs.
    pending.deferred([&](std::function<http::Response()> make) { answer = make(); });
    EXPECT_FALSE(answer) << "answered before the hash was done";
    // Meanwhile the loop answers others.
    EXPECT_EQ(get("/api/v1/client/bootstrap").status, 200);
    // A second sign-in finds the queue full.
    auto busy = http::settle(app->router().handle(r));
    // The second sign-in finds offload refusing the task and gets 503 at once.
    EXPECT_EQ(busy.status, 503);
    // Running the queued hash completes the first sign-in with 200 through the stored
    // continuation.
    queued.front()();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
}

// Every caller gets the profile and username, but status reads online only for a friend, a
// co-member and the user herself. No token, a bad token and a stranger all see offline while she
// is connected.
TEST_F(Hardening, LiveStatusIsForFriendsAndCoMembersOnly) {
    auto anna = signup("anna");
    auto boris = signup("boris");  // a friend
    auto carl = signup("carl");    // shares a server
    auto dana = signup("dana");    // a stranger
    // boris sends the request and anna accepts it, which makes them friends.
    std::string r =
        call("POST", "/api/v1/users/@me/friend-requests", {{"user_id", anna.id}}, boris.access).body["id"];
    call("POST", "/api/v1/users/@me/friend-requests/" + r + "/accept", nullptr, anna.access);
    auto [server, channel] = make_server(anna);
    join(carl, server, anna);
    auto online = connect(anna);
    struct Case {
        const char* who;
        std::string token;
        std::string status;
    };
    for (const auto& c : std::vector<Case>{{"no bearer", "", "offline"},
                                           {"a bad bearer", "garbage", "offline"},
                                           {"a stranger", dana.access, "offline"},
                                           {"a friend", boris.access, "online"},
                                           {"a co-member", carl.access, "online"},
                                           {"herself", anna.access, "online"}}) {
        auto profile = get("/api/v1/users/" + anna.id, c.token);
        ASSERT_EQ(profile.status, 200) << c.who;
        EXPECT_EQ(profile.body["status"], c.status) << c.who;
        EXPECT_EQ(profile.body["username"], "anna") << c.who;
    }
}

TEST_F(Hardening, FriendRequestsByAddressRefuseAlikeAndAreCounted) {
    auto anna = signup("anna");
    auto boris = signup("boris");
    call("POST", "/api/v1/users/@me/blocks/" + anna.id, nullptr, boris.access);
    const std::string path = "/api/v1/users/@me/friend-requests";
    // After boris blocks anna, her request by his email gets 404 with exactly the body sent for an
    // unknown email, so a block cannot be told from a missing account.
    auto blocked = call("POST", path, {{"email", "boris@example.test"}}, anna.access);
    auto unknown = call("POST", path, {{"email", "ghost@example.test"}}, anna.access);
    EXPECT_EQ(blocked.status, 404);
    EXPECT_EQ(blocked.body, unknown.body);
    // Refused requests count too: the two above plus 18 more make 20, and the 21st gets 429.
    for (int i = 0; i < 18; ++i)
        call("POST", path, {{"email", "g" + std::to_string(i) + "@example.test"}}, anna.access);
    EXPECT_EQ(call("POST", path, {{"email", "one-more@example.test"}}, anna.access).status, 429);
}

TEST_F(Hardening, ARoleThatGuardsChannelsIsNotDeleted) {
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
    auto refused = call("DELETE", "/api/v1/servers/" + server + "/roles/" + role, nullptr, owner.access);
    // A role used as a channel's allowed_role_id cannot be deleted: the answer is 409.
    EXPECT_EQ(refused.status, 409);
    // A member without the role gets 404 for the channel, as if it did not exist.
    EXPECT_EQ(get("/api/v1/channels/" + secret + "/messages", member.access).status, 404);
    // Once the channel's role is cleared with null, the same delete succeeds with 204.
    call("PATCH", "/api/v1/channels/" + secret, {{"allowed_role_id", nullptr}}, owner.access);
    EXPECT_EQ(call("DELETE", "/api/v1/servers/" + server + "/roles/" + role, nullptr, owner.access).status,
              204);
}

TEST_F(Hardening, DeletedRowsNeverGiveTheirIdsAway) {
    auto anna = signup("anna");
    auto [server, channel] = make_server(anna);
    // The newest row is deleted each time before a new one is created, so repeating max + 1 would
    // hand out the deleted id again; the new ids must differ.
    std::string first = post_message(anna, channel, "раз").body["id"];
    EXPECT_EQ(call("DELETE", "/api/v1/messages/" + first, nullptr, anna.access).status, 204);
    std::string second = post_message(anna, channel, "два").body["id"];
    EXPECT_NE(second, first);
    EXPECT_EQ(call("DELETE", "/api/v1/servers/" + server, nullptr, anna.access).status, 204);
    auto [again, unused] = make_server(anna);
    EXPECT_NE(again, server);
}

TEST_F(Hardening, TheIdMigrationKeepsRowsAndLinks) {
    TempDir dir;
    auto path = (dir.path / "old.sqlite3").string();
    {
        store::Db db(path);
        // migrate(db, 2) builds an older schema, and rows with explicit ids are inserted into it.
        // The Db is closed at the brace, before the Store opens and upgrades the same file.
        store::migrate(db, 2);  // a data folder from before
        db.exec(
            "INSERT INTO users (id, username, discriminator, email, password_hash, created_at) VALUES "
            "(7, 'anna', '0001', 'a@x', 'h', 't');"
            "INSERT INTO servers (id, name, owner_id, created_at) VALUES (3, 'S', 7, 't');"
            "INSERT INTO members (server_id, user_id, joined_at) VALUES (3, 7, 't');"
            "INSERT INTO channels (id, server_id, name, channel_type, position) VALUES (5, 3, 'c', 'text', "
            "0);"
            "INSERT INTO messages (id, channel_id, author_id, content, created_at, created_ms) VALUES "
            "(9, 5, 7, 'old', 't', 0);"
            "INSERT INTO pins (message_id, channel_id, pinned_seq) VALUES (9, 5, 1);");
    }
    store::Store store(path);
    // Each check reads the old rows through the current code: the message, its pin and the
    // membership.
    EXPECT_EQ(store.message(9)["content"], "old");
    EXPECT_EQ(store.pins(5).size(), 1u);
    EXPECT_TRUE(store.is_member(3, 7));
    store.delete_message(9);
    // The new message's id must exceed 9 although message 9 was just deleted, so the rebuilt table
    // still does not reuse ids.
    EXPECT_GT(store.create_message(5, 7, "new", std::nullopt, {}, 0), 9);
    // Deleting a server still cascades: the links survived the rebuild.
    store.db().exec("DELETE FROM servers WHERE id = 3");
    EXPECT_FALSE(store.channel(5));
}

TEST_F(Hardening, JsonBodiesAreSmallAndShallow) {
    auto anna = signup("anna");
    auto send = [&](const std::string& body) {
        http::Request r;
        r.method = "PATCH";
        r.path = "/api/v1/users/@me";
        r.headers["authorization"] = "Bearer " + anna.access;
        r.body = body;
        return http::settle(app->router().handle(r));
    };
    // 100,000 nested arrays are refused with 400 and the depth error rather than being parsed.
    auto deep = send(std::string(100'000, '[') + std::string(100'000, ']'));
    EXPECT_EQ(deep.status, 400);
    EXPECT_EQ(json::parse(deep.body)["error"]["message"], "Слишком глубокая вложенность JSON");
    // Brackets inside strings are text, not nesting.
    EXPECT_EQ(send(json({{"bio", std::string(150, '[')}}).dump()).status, 200);
    // A 307,200-byte bio is over the JSON body limit and is answered with 413.
    auto big = send(json({{"bio", std::string(300 * 1024, 'x')}}).dump());
    EXPECT_EQ(big.status, 413);
    auto policy = app->http_policy();
    // Ordinary routes use kJsonBodyLimit, while uploads allow 8 << 20 bytes (8 MiB) and have their
    // own too-large message.
    EXPECT_EQ(policy.body_limit("/api/v1/users/@me"), handlers::kJsonBodyLimit);
    EXPECT_EQ(policy.body_limit("/api/v1/uploads"), std::uint64_t{8} << 20);
    EXPECT_EQ(policy.too_large_message("/api/v1/uploads"), handlers::upload_too_large_message(8 << 20));
}

TEST_F(Hardening, KeysInPathsAreMaskedInTheLog) {
    // log_path replaces the key segment after uploads/ or support/tickets/ with *** and keeps any
    // later segment. Bare collection paths and numeric channel ids pass through unchanged.
    auto log_path = app->http_policy().log_path;
    for (const auto& [path, logged] : std::vector<std::pair<std::string, std::string>>{
             {"/api/v1/uploads/AbCdEf0123456789AbCdEf0123456789", "/api/v1/uploads/***"},
             {"/api/v1/support/tickets/tok-123", "/api/v1/support/tickets/***"},
             {"/api/v1/support/tickets/tok-123/messages", "/api/v1/support/tickets/***/messages"},
             {"/api/v1/uploads", "/api/v1/uploads"},
             {"/api/v1/channels/5/messages", "/api/v1/channels/5/messages"}})
        EXPECT_EQ(log_path(path), logged);
}

}  // namespace
}  // namespace zelvo::testing
