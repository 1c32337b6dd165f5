#pragma once
// A whole service in memory, called through its router as the network layer would,
// with a clock the test moves and fake realtime connections that record their frames.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app.h"

namespace zelvo::testing {

using nlohmann::json;

/// A fresh folder under the system's temporary folder, removed at the end of the test.
struct TempDir {
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("zelvo-server-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path path;
    static inline int counter = 0;
};

struct Answer {
    int status = 0;
    json body;
};

/// A realtime connection that keeps what it is sent, decoded.
class Recorder : public realtime::Connection {
public:
    void send(realtime::Frame frame) override { frames.push_back(json::parse(*frame)); }
    void close(std::uint16_t code, const std::string&) override { close_codes.push_back(code); }
    /// The `op`s received, in order.
    std::vector<std::string> ops() const {
        std::vector<std::string> out;
        for (const auto& f : frames) out.push_back(f["op"]);
        return out;
    }
    std::vector<json> frames;
    std::vector<std::uint16_t> close_codes;
};

struct Account {
    std::string id, access, refresh, username;
};

class ApiTest : public ::testing::Test {
public:
    ApiTest() : ApiTest(":memory:", {}) {}
    ApiTest(const std::string& db, handlers::Config config) {
        auth::init_crypto();
        config.dev = true;
        config.password_cost = auth::PasswordCost::minimal;
        app = std::make_unique<App>(db, config);
        app->context().now_ms = [this] { return now; };
    }

    Answer call(const std::string& method, const std::string& target, const json& body = nullptr,
                const std::string& token = {}) {
        http::Request r;
        r.method = method;
        EXPECT_TRUE(http::parse_target(target, r.path, r.query, &r.raw_path)) << target;
        if (!body.is_null()) r.body = body.dump();
        if (!token.empty()) r.headers["authorization"] = "Bearer " + token;
        r.peer = peer;
        auto res = http::settle(app->router().handle(r));
        last_headers = res.headers;
        Answer a{res.status, res.body.empty() ? json() : json::parse(res.body)};
        return a;
    }
    Answer get(const std::string& target, const std::string& token = {}) {
        return call("GET", target, nullptr, token);
    }

    /// Registers, verifies with the development code and returns the signed-in account.
    Account signup(const std::string& name) {
        std::string email = name + "@example.test";
        auto reg = call(
            "POST", "/api/v1/auth/register",
            {{"username", name}, {"email", email}, {"password", "password-1"}, {"accepted_terms", true}});
        EXPECT_EQ(reg.status, 200) << reg.body;
        auto pair = call("POST", "/api/v1/auth/email/verify",
                         {{"email", email}, {"code", reg.body["dev_verification_code"]}});
        EXPECT_EQ(pair.status, 200) << pair.body;
        Account a{"", pair.body["access_token"], pair.body["refresh_token"], name};
        a.id = get("/api/v1/users/@me", a.access).body["id"];
        return a;
    }

    /// Creates a server owned by `owner`; returns {server id, first channel id}.
    std::pair<std::string, std::string> make_server(const Account& owner, const std::string& name = "Клуб") {
        auto s = call("POST", "/api/v1/servers", {{"name", name}}, owner.access);
        EXPECT_EQ(s.status, 200) << s.body;
        std::string id = s.body["id"];
        auto channels = get("/api/v1/servers/" + id + "/channels", owner.access);
        return {id, channels.body[0]["id"]};
    }

    void join(const Account& who, const std::string& server, const Account& owner) {
        auto invite = call("POST", "/api/v1/servers/" + server + "/invites", json::object(), owner.access);
        auto joined = call("POST", "/api/v1/invites/" + invite.body["code"].get<std::string>() + "/join",
                           nullptr, who.access);
        EXPECT_EQ(joined.status, 200) << joined.body;
    }

    Answer post_message(const Account& who, const std::string& channel, const std::string& content) {
        return call("POST", "/api/v1/channels/" + channel + "/messages",
                    {{"content", content},
                     {"client_nonce", "6f1c2b1e-1111-4222-8333-444455556666"},
                     {"reply_to_message_id", nullptr},
                     {"attachments", json::array()}},
                    who.access);
    }

    /// A fake realtime connection for `who`, opened with `access` (default: who.access)
    /// as the server would open it: tied to the token's session and lifetime.
    std::shared_ptr<Recorder> connect(const Account& who, const std::string& access = {}) {
        auto r = std::make_shared<Recorder>();
        auto identity = app->realtime_user(access.empty() ? who.access : access);
        EXPECT_TRUE(identity) << "no session behind the token of " << who.username;
        if (identity) app->hub().join(identity->user, r, identity->session, identity->expires_at);
        return r;
    }

    /// The value of a header of the last answer, or empty.
    std::string last_header(const std::string& name) const {
        for (const auto& [k, v] : last_headers)
            if (k == name) return v;
        return {};
    }

    std::int64_t now = 1'800'000'000'000;
    std::string peer = "192.0.2.1";  ///< the address calls come from
    std::vector<std::pair<std::string, std::string>> last_headers;
    std::unique_ptr<App> app;
};

}  // namespace zelvo::testing
