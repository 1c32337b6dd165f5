// The service over real sockets: HTTP calls and WebSocket connections of several users.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <set>
#include <thread>

#include "api_fixture.h"
#include "http/static_files.h"
#include "net/server.h"

namespace zelvo::testing {
namespace {

int connect_to(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// One HTTP/1.1 exchange on a fresh connection.
Answer http_call(std::uint16_t port, const std::string& method, const std::string& target, const json& body,
                 const std::string& token = {}) {
    int fd = connect_to(port);
    std::string text = body.is_null() ? "" : body.dump();
    std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                      "Content-Type: application/json\r\nContent-Length: " + std::to_string(text.size()) +
                      "\r\n";
    if (!token.empty()) req += "Authorization: Bearer " + token + "\r\n";
    req += "\r\n" + text;
    ::send(fd, req.data(), req.size(), 0);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    Answer a;
    a.status = out.size() > 12 ? std::stoi(out.substr(9, 3)) : 0;
    auto start = out.find("\r\n\r\n");
    if (start != std::string::npos && start + 4 < out.size())
        a.body = json::parse(out.substr(start + 4), nullptr, false);
    return a;
}

/// A minimal WebSocket client: the handshake, then unmasked text frames from the server.
class WsClient {
public:
    ~WsClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    /// The handshake's status line code (101 when upgraded).
    int open(std::uint16_t port, const std::string& token) {
        fd_ = connect_to(port);
        std::string req = "GET /ws?token=" + token +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        ::send(fd_, req.data(), req.size(), 0);
        while (buf_.find("\r\n\r\n") == std::string::npos)
            if (!fill(3000)) return 0;
        auto end = buf_.find("\r\n\r\n");
        int status = std::stoi(buf_.substr(9, 3));
        buf_.erase(0, end + 4);
        return status;
    }
    /// The next text message as JSON, or nullopt after `timeout_ms` without one.
    std::optional<json> next(int timeout_ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            if (auto frame = take()) {
                if (frame->first == 1) return json::parse(frame->second);
                continue;  // pings and others
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !fill(static_cast<int>(left.count()))) return std::nullopt;
        }
    }
    /// The ops received until `count` of them are among `wanted` (others are skipped).
    std::vector<json> collect(const std::set<std::string>& wanted, std::size_t count) {
        std::vector<json> out;
        while (out.size() < count) {
            auto e = next(5000);
            if (!e) break;
            if (wanted.count((*e)["op"])) out.push_back(*e);
        }
        return out;
    }

private:
    bool fill(int timeout_ms) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0) return false;
        char buf[65536];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return false;
        buf_.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    std::optional<std::pair<int, std::string>> take() {
        if (buf_.size() < 2) return std::nullopt;
        int opcode = buf_[0] & 0x0F;
        std::size_t len = buf_[1] & 0x7F, head = 2;
        if (len == 126) {
            if (buf_.size() < 4) return std::nullopt;
            len = (static_cast<unsigned char>(buf_[2]) << 8) | static_cast<unsigned char>(buf_[3]);
            head = 4;
        } else if (len == 127) {
            if (buf_.size() < 10) return std::nullopt;
            len = 0;
            for (int i = 2; i < 10; ++i)
                len = (len << 8) | static_cast<unsigned char>(buf_[static_cast<std::size_t>(i)]);
            head = 10;
        }
        if (buf_.size() < head + len) return std::nullopt;
        std::pair<int, std::string> frame{opcode, buf_.substr(head, len)};
        buf_.erase(0, head + len);
        return frame;
    }
    int fd_ = -1;
    std::string buf_;
};

class OverSockets : public ::testing::Test {
protected:
    OverSockets() {
        auth::init_crypto();
        handlers::Config config;
        config.dev = true;
        config.password_cost = auth::PasswordCost::minimal;
        app = std::make_unique<App>(":memory:", config);
        server = std::make_unique<net::Server>(
            net::ServerConfig{"127.0.0.1", 0}, app->router(), files,
            net::Realtime{&app->hub(), [this](const std::string& t) { return app->realtime_user(t); }});
        server->start();
        port = server->port();
        thread = std::thread([this] { server->run(false); });
    }
    ~OverSockets() override {
        server->stop();
        thread.join();
    }

    /// Register → verify with the development code → sign in, all over HTTP.
    Account account(const std::string& name) {
        std::string email = name + "@example.test";
        auto reg = http_call(
            port, "POST", "/api/v1/auth/register",
            {{"username", name}, {"email", email}, {"password", "password-1"}, {"accepted_terms", true}});
        EXPECT_EQ(reg.status, 200);
        EXPECT_EQ(http_call(port, "POST", "/api/v1/auth/email/verify",
                            {{"email", email}, {"code", reg.body["dev_verification_code"]}})
                      .status,
                  200);
        auto login =
            http_call(port, "POST", "/api/v1/auth/login", {{"email", email}, {"password", "password-1"}});
        EXPECT_EQ(login.status, 200);
        Account a{"", login.body["access_token"], login.body["refresh_token"], name};
        a.id = http_call(port, "GET", "/api/v1/users/@me", nullptr, a.access).body["id"];
        return a;
    }

    std::unique_ptr<App> app;
    http::StaticFiles files{std::filesystem::path{}};
    std::unique_ptr<net::Server> server;
    std::uint16_t port = 0;
    std::thread thread;
};

TEST_F(OverSockets, TwoUsersSeeEachOthersEventsInOrderAndAnOutsiderNothing) {
    auto anna = account("anna");
    auto boris = account("boris");
    auto carl = account("carl");
    auto created = http_call(port, "POST", "/api/v1/servers", {{"name", "Клуб"}}, anna.access);
    std::string server_id = created.body["id"];
    std::string channel =
        http_call(port, "GET", "/api/v1/servers/" + server_id + "/channels", nullptr, anna.access)
            .body[0]["id"];
    std::string code =
        http_call(port, "POST", "/api/v1/servers/" + server_id + "/invites", json::object(), anna.access)
            .body["code"];
    ASSERT_EQ(http_call(port, "POST", "/api/v1/invites/" + code + "/join", nullptr, boris.access).status,
              200);

    WsClient wa, wb, wc, bad;
    EXPECT_EQ(bad.open(port, "not-a-token"), 401);
    ASSERT_EQ(wb.open(port, boris.access), 101);
    ASSERT_EQ(wc.open(port, carl.access), 101);
    ASSERT_EQ(wa.open(port, anna.access), 101);
    // Boris learns that Anna came online.
    auto online = wb.collect({"presence.online"}, 1);
    ASSERT_EQ(online.size(), 1u);
    EXPECT_EQ(online[0]["d"], json({{"user_id", anna.id}, {"online", true}}));

    auto sent = http_call(port, "POST", "/api/v1/channels/" + channel + "/messages",
                          {{"content", "привет"},
                           {"client_nonce", "n1"},
                           {"reply_to_message_id", nullptr},
                           {"attachments", json::array()}},
                          anna.access);
    ASSERT_EQ(sent.status, 200);
    std::string mid = sent.body["id"];
    http_call(port, "POST", "/api/v1/channels/" + channel + "/typing", nullptr, boris.access);
    http_call(port, "POST", "/api/v1/users/@me/presence",
              {{"status", "idle"}, {"activity_name", nullptr}, {"streaming", false}}, boris.access);
    http_call(port, "PUT", "/api/v1/channels/" + channel + "/messages/" + mid + "/pin", nullptr, anna.access);

    const std::set<std::string> ops = {"message.create", "typing.start", "presence.update", "message.pin"};
    auto at_boris = wb.collect(ops, 3);
    ASSERT_EQ(at_boris.size(), 3u);
    EXPECT_EQ(at_boris[0]["op"], "message.create");
    EXPECT_EQ(at_boris[0]["d"]["message"]["id"], mid);
    EXPECT_EQ(at_boris[1]["op"], "presence.update");  // his own, for his other devices
    EXPECT_EQ(at_boris[2]["op"], "message.pin");
    EXPECT_EQ(at_boris[2]["d"]["pinned_message"]["message_id"], mid);

    auto at_anna = wa.collect(ops, 4);
    ASSERT_EQ(at_anna.size(), 4u);
    EXPECT_EQ(at_anna[0]["op"], "message.create");
    EXPECT_EQ(at_anna[1]["op"], "typing.start");
    EXPECT_EQ(at_anna[1]["d"], json({{"channel_id", channel}, {"user_id", boris.id}, {"username", "boris"}}));
    EXPECT_EQ(at_anna[2]["op"], "presence.update");
    EXPECT_EQ(at_anna[2]["d"]["status"], "idle");
    EXPECT_EQ(at_anna[3]["op"], "message.pin");

    // Carl is in no server with them and no friend: nothing at all reaches him.
    EXPECT_FALSE(wc.next(300).has_value());
}

TEST_F(OverSockets, CorsPreflightAndTheStaticFallbackDoNotSwallowTheApi) {
    int fd = connect_to(port);
    std::string req =
        "OPTIONS /api/v1/users/@me HTTP/1.1\r\nHost: x\r\nOrigin: zelvo://localhost\r\n"
        "Access-Control-Request-Method: GET\r\nAccess-Control-Request-Headers: authorization\r\nConnection: "
        "close\r\n\r\n";
    ::send(fd, req.data(), req.size(), 0);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    EXPECT_EQ(out.substr(9, 3), "204");
    EXPECT_NE(out.find("Access-Control-Allow-Origin: zelvo://localhost"), std::string::npos);
    EXPECT_NE(out.find("Authorization"), std::string::npos);
    EXPECT_EQ(http_call(port, "GET", "/api/v1/nothing-here", nullptr).status, 404);
}

}  // namespace
}  // namespace zelvo::testing
