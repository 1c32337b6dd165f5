// Calls without a session: bootstrap from the data folder, support tickets, game covers;
// and the LiveKit token, CORS and restart persistence.
#include <openssl/hmac.h>

#include <filesystem>
#include <fstream>

#include "api_fixture.h"
#include "auth/livekit_token.h"
#include "http/cors.h"

namespace zelvo::testing {
namespace {

// ClientApi adds nothing to ApiTest; it only gives these tests their own suite name.
class ClientApi : public ApiTest {};

// One folder is read in three states: with no bootstrap.json the answer has empty announcements
// and empty flags, a valid file is filtered and normalised, and a malformed file still answers 200
// with no announcements.
TEST_F(ClientApi, BootstrapIsReadFromTheDataFolderOnEveryCall) {
    TempDir dir;
    // An empty temporary folder has no bootstrap.json, so the first answer must be the empty
    // default shape.
    app->context().config.data_dir = dir.path.string();
    EXPECT_EQ(get("/api/v1/client/bootstrap").body,
              json({{"announcements", json::array()}, {"feature_flags", json::object()}}));
    // The file appears only after one request was already answered, so the second answer shows the
    // file is read again rather than kept from before. The temporary ofstream is destroyed at the
    // end of the statement, which flushes the text before the next request.
    std::ofstream(dir.path / "bootstrap.json")
        << R"({"announcements":[{"id":7,"title":"Работы","body":"Ночью",
        "severity":"warning"},{"body":"без заголовка"}],"feature_flags":{"beta":true}})";
    auto b = get("/api/v1/client/bootstrap").body;
    // Of the two announcements written, only the first comes back. The second has just a body,
    // with no id, title or severity, and is dropped.
    ASSERT_EQ(b["announcements"].size(), 1u);
    // The numeric id 7 in the file must come back as the string "7".
    EXPECT_EQ(b["announcements"][0],
              json({{"id", "7"}, {"title", "Работы"}, {"body", "Ночью"}, {"severity", "warning"}}));
    EXPECT_EQ(b["feature_flags"], json({{"beta", true}}));
    // Overwriting the file with unparseable text tests the fallback: the status stays 200 and
    // announcements are empty, rather than an error being returned.
    std::ofstream(dir.path / "bootstrap.json") << "{broken";
    EXPECT_EQ(get("/api/v1/client/bootstrap").status, 200);
    EXPECT_TRUE(get("/api/v1/client/bootstrap").body["announcements"].empty());
}

TEST_F(ClientApi, SupportTicketTakesUserAndStaffReplies) {
    json body = {{"email", "anna@example.test"},
                 {"name", "anna#0001"},
                 {"category", "account"},
                 {"subject", "Не входит"},
                 {"message", "Помогите"}};
    auto created = call("POST", "/api/v1/support/tickets", body);
    ASSERT_EQ(created.status, 200) << created.body;
    // The public token is the only key for reading and replying to a ticket without a session, so
    // at least 24 characters of it are required.
    std::string token = created.body["ticket"]["public_token"];
    EXPECT_GE(token.size(), 24u);
    EXPECT_EQ(created.body["messages"][0]["author_kind"], "user");

    // The staff reply as the command-line subcommand writes it.
    ASSERT_TRUE(app->store().add_ticket_message(token, "staff", "Уже чиним", now));
    // The staff message should move the ticket status to answered. The thread read by token then
    // holds the user's opening message followed by the staff reply.
    auto view = get("/api/v1/support/tickets/" + token).body;
    ASSERT_EQ(view["messages"].size(), 2u);
    EXPECT_EQ(view["messages"][1]["author_kind"], "staff");
    EXPECT_EQ(view["ticket"]["status"], "answered");

    // The follow-up answer carries the whole thread: the opening message, the staff reply and this
    // one make three.
    auto more = call("POST", "/api/v1/support/tickets/" + token + "/messages", {{"message", "Спасибо"}});
    EXPECT_EQ(more.body["messages"].size(), 3u);
    // An unknown token yields 404 rather than an empty ticket.
    EXPECT_EQ(get("/api/v1/support/tickets/unknown").status, 404);
    // The valid body is changed one field at a time. A category outside the accepted set gives
    // 400. After an accepted category is restored, a subject of only whitespace also gives 400, so
    // a blank subject counts as missing.
    body["category"] = "spam";
    EXPECT_EQ(call("POST", "/api/v1/support/tickets", body).status, 400);
    body["category"] = "general";
    body["subject"] = " ";
    EXPECT_EQ(call("POST", "/api/v1/support/tickets", body).status, 400);
}

// The query decodes to lowercase "dota 2" and still finds "Dota 2", and "+" decodes to spaces, so
// "Half Life 2" finds the hyphenated "Half-Life 2". A name not in the list, or no name parameter
// at all, gives 404.
TEST_F(ClientApi, GameLookupMatchesLooselyAndRefusesUnknownNames) {
    auto dota = get("/api/v1/games/lookup?name=dota%202");
    EXPECT_EQ(dota.body["name"], "Dota 2");
    // Only the presence of an https scheme in the cover URL is checked, not the host it points to.
    EXPECT_NE(dota.body["cover_url"].get<std::string>().find("https://"), std::string::npos);
    EXPECT_EQ(get("/api/v1/games/lookup?name=Half+Life+2").body["name"], "Half-Life 2");
    EXPECT_EQ(get("/api/v1/games/lookup?name=Solitaire").status, 404);
    EXPECT_EQ(get("/api/v1/games/lookup").status, 404);
}

TEST_F(ClientApi, VoiceTokenIsAnHs256JwtForTheChannelRoom) {
    app->context().config.livekit_url = "wss://media.example.test";
    app->context().config.livekit_key = "APIkey";
    app->context().config.livekit_secret = "very-secret";
    auto owner = signup("owner");
    // make_server returns the server id and a text channel; only the server id is used here, to
    // create the voice channel whose id names the room.
    auto [server, text] = make_server(owner);
    std::string voice = call("POST", "/api/v1/servers/" + server + "/channels",
                             {{"name", "Голос"}, {"channel_type", "voice"}}, owner.access)
                            .body["id"];
    auto answer = call("POST", "/api/v1/channels/" + voice + "/voice-token", nullptr, owner.access);
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body["url"], "wss://media.example.test");
    std::string token = answer.body["token"];
    // A JWT is header.payload.signature; different positions for the first and last dot mean there
    // are at least two dots.
    auto dot1 = token.find('.'), dot2 = token.rfind('.');
    ASSERT_NE(dot1, dot2);
    unsigned char mac[32];
    unsigned len = 0;
    // HS256 signs the text before the last dot with HMAC-SHA256 under the configured secret, which
    // is 11 bytes long; SHA-256 output is why mac holds 32 bytes.
    std::string input = token.substr(0, dot2);
    HMAC(EVP_sha256(), "very-secret", 11, reinterpret_cast<const unsigned char*>(input.data()), input.size(),
         mac, &len);
    // Comparing against auth::base64url of the raw mac checks the signature bytes and their
    // encoding together.
    EXPECT_EQ(token.substr(dot2 + 1), auth::base64url(std::string(reinterpret_cast<char*>(mac), len)));

    std::string payload_b64 = token.substr(dot1 + 1, dot2 - dot1 - 1);
    // Decode Base64url by hand (the test needs nothing more).
    std::string payload;
    // Each character adds 6 bits to val, and a byte is emitted once 8 are buffered; bits starts at
    // -8 so the first byte waits for two characters. For four characters, bits goes -2, then 4
    // (emit, -4), then 2 (emit, -6), then 0 (emit, -8): three bytes. Leftover bits of a short tail
    // are never emitted.
    int val = 0, bits = -8;
    for (char ch : payload_b64) {
        // The base64url alphabet uses '-' and '_' in place of '+' and '/'; a character's index in
        // this string is its 6-bit value.
        const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        val = (val << 6) + static_cast<int>(alphabet.find(ch));
        bits += 6;
        if (bits >= 0) {
            payload.push_back(static_cast<char>((val >> bits) & 0xFF));
            bits -= 8;
        }
    }
    auto claims = json::parse(payload);
    // The issuer is the API key, the subject is the user id, and the room is "channel-" plus the
    // voice channel id, with join allowed. exp is compared with now / 1000 because now is in
    // milliseconds and exp in seconds.
    EXPECT_EQ(claims["iss"], "APIkey");
    EXPECT_EQ(claims["sub"], owner.id);
    EXPECT_EQ(claims["video"]["room"], "channel-" + voice);
    EXPECT_EQ(claims["video"]["roomJoin"], true);
    EXPECT_GT(claims["exp"].get<std::int64_t>(), now / 1000);
}

// For each origin, allowed_origin's verdict and the preflight's headers must agree. The refused
// cases cover another host, a host that only begins with localhost, a non-numeric port and an
// empty origin.
TEST(Cors, AnswersTheApplicationAndLocalOriginsOnly) {
    const std::vector<std::pair<std::string, bool>> origins = {
        {"zelvo://localhost", true},     {"http://127.0.0.1:5173", true},
        {"http://localhost:8787", true}, {"http://localhost", true},
        {"https://evil.example", false}, {"http://localhost.evil.example", false},
        {"http://127.0.0.1:abc", false}, {"", false},
    };
    for (const auto& [origin, allowed] : origins) {
        EXPECT_EQ(http::allowed_origin(origin), allowed) << origin;
        http::Request pre;
        pre.method = "OPTIONS";
        pre.headers = {{"origin", origin}, {"access-control-request-headers", "authorization"}};
        auto r = http::preflight(pre);
        // For every origin in the list the preflight is answered with 204, refused ones included.
        // Only allowed origins get an Access-Control-Allow-Headers value naming all three headers.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 204);
        bool has_allow = false;
        for (const auto& [name, value] : r->headers)
            if (name == "Access-Control-Allow-Headers")
                // Uploads send the file's name and type as headers.
                has_allow = value.find("Authorization") != std::string::npos &&
                            value.find("Content-Type") != std::string::npos &&
                            value.find("X-File-Name") != std::string::npos;
        EXPECT_EQ(has_allow, allowed) << origin;
    }
}

// Two Store objects on one file stand for the running service and a separate command process. The
// service must see the other object's write on its next read.
TEST(SupportReply, AWriteFromAnotherProcessIsSeenByTheRunningService) {
    TempDir dir;
    auto db = (dir.path / "zelvo.sqlite3").string();
    store::Store running(db);
    running.create_ticket(
        "tok",
        {{"email", "a@b.c"}, {"name", "a#0001"}, {"category", "general"}, {"subject", "s"}, {"message", "m"}},
        1);
    ASSERT_EQ(running.ticket_view("tok")->at("messages").size(),
              1u);             // a read that must not pin its snapshot
    store::Store command(db);  // what `zelvo-server support-reply` opens
    ASSERT_TRUE(command.add_ticket_message("tok", "staff", "ответ", 2));
    EXPECT_EQ(running.ticket_view("tok")->at("messages").size(), 2u);
    // add_ticket_message reports false for a token that has no ticket.
    EXPECT_FALSE(command.add_ticket_message("nope", "staff", "ответ", 3));
}

// The first fixture lives only inside the braces, so it is destroyed before the second one opens
// the same database file, as with a stopped and restarted service.
TEST(Restart, TheSameDataFolderKeepsAccountsServersAndMessages) {
    TempDir dir;
    auto db = (dir.path / "zelvo.sqlite3").string();
    std::string server, channel, message, refresh;
    {
        struct First : ApiTest {
            // gtest declares TestBody pure virtual, so these local fixtures must override it
            // before they can be constructed directly.
            explicit First(const std::string& path) : ApiTest(path, {}) {}
            void TestBody() override {}
        } first(db);
        auto anna = first.signup("anna");
        std::tie(server, channel) = first.make_server(anna, "Навсегда");
        message = first.post_message(anna, channel, "переживу перезапуск").body["id"];
        // The refresh token is kept across the restart to show that sessions, and not only
        // accounts, persist.
        refresh = anna.refresh;
    }
    struct Second : ApiTest {
        explicit Second(const std::string& path) : ApiTest(path, {}) {}
        void TestBody() override {}
    } second(db);
    // The login uses the email and password that signup gave the account, so it can only succeed
    // from stored data.
    auto login = second.call("POST", "/api/v1/auth/login",
                             {{"email", "anna@example.test"}, {"password", "password-1"}});
    ASSERT_EQ(login.status, 200);
    std::string access = login.body["access_token"];
    EXPECT_EQ(second.get("/api/v1/servers", access).body[0]["name"], "Навсегда");
    auto messages = second.get("/api/v1/channels/" + channel + "/messages", access).body;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["id"], message);
    EXPECT_EQ(second.call("POST", "/api/v1/auth/refresh", {{"refresh_token", refresh}}).status, 200);
}

}  // namespace
}  // namespace zelvo::testing
