// The service over real sockets: HTTP calls and WebSocket connections of several users.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "api_fixture.h"
#include "http/static_files.h"
#include "net/server.h"
#include "net/ws_session.h"

namespace zelvo::testing {
namespace {

/// `receive_buffer` > 0 shrinks the socket's receive buffer (before connecting, so the
/// window the server sees is small too).
int connect_to(std::uint16_t port, int receive_buffer = 0) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receive_buffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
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
    int open(std::uint16_t port, const std::string& token, int receive_buffer = 0) {
        fd_ = connect_to(port, receive_buffer);
        std::string req = "GET /ws?token=" + token +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        ::send(fd_, req.data(), req.size(), 0);
        return answer();
    }
    /// Reads the handshake's answer on `fd`, whose request went out already.
    int adopt(int fd) {
        fd_ = fd;
        return answer();
    }
    /// The status of the handshake's answer, once it is read whole.
    int answer() {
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
    /// The code of the close frame the server sends, skipping other frames; nullopt when
    /// none comes within `timeout_ms`.
    std::optional<int> close_code(int timeout_ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            if (auto frame = take()) {
                if (frame->first != 8) continue;
                const auto& p = frame->second;
                return p.size() >= 2
                           ? (static_cast<unsigned char>(p[0]) << 8) | static_cast<unsigned char>(p[1])
                           : 1005;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !fill(static_cast<int>(left.count()))) return std::nullopt;
        }
    }
    /// The next frame of any kind as (opcode, payload), or nullopt after `timeout_ms`.
    std::optional<std::pair<int, std::string>> frame(int timeout_ms) {
        if (auto f = take()) return f;
        if (!fill(timeout_ms)) return std::nullopt;
        return take();
    }
    /// True once the server has closed the connection (within `timeout_ms`).
    bool ended(int timeout_ms) {
        pollfd p{fd_, POLLIN, 0};
        char buf[4096];
        while (::poll(&p, 1, timeout_ms) > 0) {
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return true;
        }
        return false;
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
    explicit OverSockets(net::ServerConfig net_config = {"127.0.0.1", 0}, std::size_t hash_workers = 0) {
        auth::init_crypto();
        handlers::Config config;
        config.dev = true;
        config.password_cost = auth::PasswordCost::minimal;
        config.hash_workers = hash_workers;
        app = std::make_unique<App>(":memory:", config);
        net_config.policy = app->http_policy();
        server = std::make_unique<net::Server>(
            net_config, app->router(), files,
            net::Realtime{&app->hub(), [this](const std::string& t) { return app->realtime_user(t); },
                          [this] { app->sweep(); }});
        server->start();
        port = server->port();
        thread = std::thread([this] { server->run(false); });
    }
    ~OverSockets() override {
        server->stop();
        thread.join();
        app->stop_workers();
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

    /// A server `owner` creates and `members` join by invite; the id of its first text
    /// channel ("" when a step failed, which the failed expectation reports).
    std::string shared_channel(const Account& owner, std::initializer_list<const Account*> members) {
        auto created = http_call(port, "POST", "/api/v1/servers", {{"name", "Клуб"}}, owner.access);
        EXPECT_EQ(created.status, 200);
        std::string server_id = created.body.value("id", "");
        auto channels =
            http_call(port, "GET", "/api/v1/servers/" + server_id + "/channels", nullptr, owner.access);
        auto invite = http_call(port, "POST", "/api/v1/servers/" + server_id + "/invites", json::object(),
                                owner.access);
        std::string code = invite.body.value("code", "");
        for (const Account* member : members)
            EXPECT_EQ(
                http_call(port, "POST", "/api/v1/invites/" + code + "/join", nullptr, member->access).status,
                200);
        if (channels.status != 200 || invite.status != 200 || !channels.body.is_array() ||
            channels.body.empty())
            return "";
        return channels.body[0].value("id", "");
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
    std::string channel = shared_channel(anna, {&boris});
    ASSERT_FALSE(channel.empty());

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

TEST_F(OverSockets, AReaderThatFallsBehindGetsEveryFrameWholeAndInOrder) {
    auto anna = account("anna");
    auto boris = account("boris");
    std::string channel = shared_channel(anna, {&boris});
    ASSERT_FALSE(channel.empty());
    // Boris reads nothing until everything is sent: the service's socket fills up, it must
    // stop and go on mid-frame, and frames queued meanwhile must follow in order.
    WsClient slow;
    // (A window far below a segment would leave the kernel probing it at growing intervals.)
    ASSERT_EQ(slow.open(port, boris.access, 256 * 1024), 101);
    constexpr int kMessages = 480;  // below the queue's bound of 512 frames
    std::string emoji;
    for (int i = 0; i < 3999; ++i) emoji += "\xF0\x9F\x98\x80";  // 4 bytes each: 16 KB frames
    std::vector<std::string> texts;
    for (int i = 0; i < kMessages; ++i) {
        // Long frames, far more in all than the kernel buffers, with short and medium ones.
        std::string text =
            std::to_string(i % 10) + (i % 4 != 0 ? emoji : std::string(i % 8 == 0 ? 10 : 200, 'x'));
        texts.push_back(text);
        ASSERT_EQ(http_call(port, "POST", "/api/v1/channels/" + channel + "/messages",
                            {{"content", text}, {"attachments", json::array()}}, anna.access)
                      .status,
                  200);
    }
    auto got = slow.collect({"message.create"}, kMessages);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i) EXPECT_EQ(got[i]["d"]["message"]["content"], texts[i]) << i;
}

/// One realtime session on a loop the test runs by hand, and its client.
struct LoneSession {
    net::IoLoop loop;
    realtime::Hub hub;
    net::tcp::acceptor acceptor{loop.ioc, {boost::asio::ip::make_address("127.0.0.1"), 0}};
    int fd = connect_to(acceptor.local_endpoint().port());
    std::shared_ptr<net::WsSession> session =
        net::WsSession::create(acceptor.accept(), loop, hub, realtime::Identity{7, 1}, nullptr);
    WsClient client;

    /// Starts the session: its answer is written at once, before the loop runs anything.
    void start() {
        net::bhttp::request<net::bhttp::string_body> request{net::bhttp::verb::get, "/ws", 11};
        request.set(net::bhttp::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
        request.set(net::bhttp::field::sec_websocket_version, "13");
        session->run(request, "");
    }
    void run_a_while() {
        loop.ioc.restart();
        loop.ioc.run_for(std::chrono::milliseconds(50));
    }
};

TEST(RealtimeHandshake, AClientThatHasReadTheAnswerMissesNoEvent) {
    LoneSession lone;
    lone.start();
    ASSERT_EQ(lone.client.adopt(lone.fd), 101);
    // The client reacts to the answer while its loop has not even finished writing it:
    // the first event must still reach it.
    EXPECT_TRUE(lone.hub.is_online(7));
    lone.hub.deliver({7}, realtime::make_event("message.create", R"({"n":1})"));
    lone.run_a_while();
    auto first = lone.client.next(3000);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ((*first)["d"]["n"], 1);
}

TEST(RealtimeKeepAlive, AQuietClientIsPingedThenGivenUp) {
    LoneSession lone;
    lone.start();
    ASSERT_EQ(lone.client.adopt(lone.fd), 101);
    lone.run_a_while();
    auto now = std::chrono::steady_clock::now();
    using std::chrono::seconds;
    lone.session->tick(now + seconds(149));
    lone.run_a_while();
    EXPECT_FALSE(lone.client.frame(50).has_value());
    lone.session->tick(now + seconds(151));
    lone.run_a_while();
    auto ping = lone.client.frame(1000);
    ASSERT_TRUE(ping.has_value());
    EXPECT_EQ(ping->first, 9);
    // No answer for another quiet period: the connection is given up.
    lone.session->tick(now + seconds(151 + 149));
    EXPECT_TRUE(lone.hub.is_online(7));
    lone.session->tick(now + seconds(151 + 151));
    EXPECT_FALSE(lone.hub.is_online(7));
    EXPECT_TRUE(lone.client.ended(1000));
}

TEST(RealtimeKeepAlive, AClosingHandshakeTheClientDoesNotFinishEndsAfterTwoSeconds) {
    LoneSession lone;
    lone.start();
    ASSERT_EQ(lone.client.adopt(lone.fd), 101);
    lone.run_a_while();
    lone.hub.close_all(realtime::kCloseGoingAway, "service stopping");
    lone.run_a_while();
    auto close = lone.client.frame(1000);
    ASSERT_TRUE(close.has_value());
    EXPECT_EQ(close->first, 8);
    auto now = std::chrono::steady_clock::now();
    lone.session->tick(now + std::chrono::milliseconds(1500));
    EXPECT_FALSE(lone.client.ended(50));
    lone.session->tick(now + std::chrono::milliseconds(2100));
    EXPECT_TRUE(lone.client.ended(1000));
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

/// Sends raw bytes, then reads until the server closes (or 5 s pass).
std::string raw_exchange(std::uint16_t port, const std::string& bytes) {
    int fd = connect_to(port);
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

TEST_F(OverSockets, EndedSessionsAreClosedAsSignedOutAndAStopAsGoingAway) {
    auto anna = account("anna");
    auto boris = account("boris");
    WsClient wa, wb;
    ASSERT_EQ(wa.open(port, anna.access), 101);
    ASSERT_EQ(wb.open(port, boris.access), 101);
    ASSERT_EQ(http_call(port, "POST", "/api/v1/auth/logout", {{"refresh_token", anna.refresh}}).status, 204);
    EXPECT_EQ(wa.close_code(3000), 4001);
    // The old token opens nothing any more.
    WsClient again;
    EXPECT_EQ(again.open(port, anna.access), 401);

    server->shutdown();
    EXPECT_EQ(wb.close_code(3000), 1001);
}

TEST_F(OverSockets, UnreadableRequestsAreAnsweredThenClosed) {
    struct Case {
        const char* why;
        std::string bytes;
        std::string status;
    };
    const std::string login = "POST /api/v1/auth/login HTTP/1.1\r\nHost: x\r\n";
    const std::vector<Case> cases = {
        {"not HTTP", "HELLO THERE\r\n\r\n", "400"},
        {"unknown transfer coding", login + "Transfer-Encoding: gzip\r\n\r\nxxxx", "400"},
        {"coding list", login + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", "400"},
        {"both lengths", login + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n", "400"},
        {"broken chunk", login + "Transfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n", "400"},
        {"long target", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", "414"},
        {"huge headers", "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(40'000, 'a') + "\r\n\r\n",
         "431"},
        {"JSON over its limit", login + "Content-Length: 300000\r\n\r\n{\"email\":", "413"},
    };
    for (const auto& c : cases) {
        auto reply = raw_exchange(port, c.bytes);
        EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 " + c.status) << c.why << "\n" << reply.substr(0, 200);
        EXPECT_NE(reply.find("Connection: close"), std::string::npos) << c.why;
    }
    // A chunked body is still understood.
    auto chunked = raw_exchange(port,
                                "GET /api/v1/client/bootstrap HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n");
    EXPECT_EQ(chunked.substr(0, 12), "HTTP/1.1 200") << chunked;
}

class CappedSockets : public OverSockets {
protected:
    CappedSockets() : OverSockets(cap(), 2) {}
    static net::ServerConfig cap() {
        net::ServerConfig c{"127.0.0.1", 0};
        c.max_connections_per_address = 3;
        return c;
    }
};

TEST_F(CappedSockets, OneAddressHoldsOnlySoManyConnectionsAndSignInHashesOnWorkers) {
    auto anna = account("anna");  // signs in through the worker pool
    EXPECT_FALSE(anna.access.empty());
    // Each held connection is answered once, so the service has surely counted it (a
    // fixed pause would not be enough on a busy machine); it stays open (keep-alive). The
    // sign-in's own connections may not have been let go yet: a refused one is tried again.
    const std::string ask = "GET /api/v1/client/bootstrap HTTP/1.1\r\nHost: x\r\n\r\n";
    timeval tv{5, 0};
    auto answered = [&](int fd) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL);
        char head[12];
        return ::recv(fd, head, sizeof head, MSG_WAITALL) == static_cast<ssize_t>(sizeof head) &&
               std::string(head, sizeof head) == "HTTP/1.1 200";
    };
    std::vector<int> held;
    for (int tries = 0; held.size() < 3 && tries < 100; ++tries) {
        int fd = connect_to(port);
        if (answered(fd)) {
            held.push_back(fd);
        } else {
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_EQ(held.size(), 3u);
    // The fourth is closed unread.
    int extra = connect_to(port);
    ::setsockopt(extra, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char byte;
    EXPECT_EQ(::recv(extra, &byte, 1, 0), 0);
    ::close(extra);
    for (int fd : held) ::close(fd);
    // Once the service has seen them go, the address is served again.
    int status = 0;
    for (int i = 0; i < 100 && status != 200; ++i) {
        status = http_call(port, "GET", "/api/v1/client/bootstrap", nullptr).status;
        if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(status, 200);
}

double cpu_seconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST_F(OverSockets, RunningOutOfDescriptorsPausesAcceptingUntilOneFrees) {
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    std::size_t open_now = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++open_now;
    rlimit low = old;
    low.rlim_cur = open_now + 16;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // Connect until this process (clients and service together) has no descriptor left:
    // the last connections wait in the backlog, unaccepted.
    std::vector<int> clients;
    for (int i = 0; i < 64; ++i) {
        int fd = connect_to(port);
        if (fd < 0) break;
        clients.push_back(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GT(clients.size(), 2u);
    // Paused, the service does not spin on a failing accept.
    double before = cpu_seconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_LT(cpu_seconds() - before, 0.2);
    // The newest client waits; once others leave it is served.
    int waiting = clients.back();
    clients.pop_back();
    std::string req = "GET /api/v1/client/bootstrap HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    ::send(waiting, req.data(), req.size(), MSG_NOSIGNAL);
    for (int i = 0; i < 4 && !clients.empty(); ++i) {
        ::close(clients.front());
        clients.erase(clients.begin());
    }
    timeval tv{5, 0};
    ::setsockopt(waiting, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(waiting, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(out.substr(0, 12), "HTTP/1.1 200") << out;
    ::close(waiting);
    for (int fd : clients) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
}

}  // namespace
}  // namespace zelvo::testing
