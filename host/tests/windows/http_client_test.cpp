// The updater's HTTP client over WinHTTP, against a scripted HTTP server on loopback.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/win_http_client.h"

namespace zelvo::windows_host {
namespace {

using namespace std::chrono_literals;

// Byte i holds i % 251, so index 300 holds 49; the tests rebuild the same body from the same size
// and compare the whole received text against it.
std::string body_of(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>(i % 251);
    return body;
}

// send may take fewer bytes than offered, so the loop resends the rest; an error or a closed peer
// (n <= 0) ends the write quietly, leaving the client to notice the missing bytes.
void send_all(SOCKET s, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        int n = ::send(s, data.data() + sent, static_cast<int>(data.size() - sent), 0);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

/// An HTTP/1.1 server on 127.0.0.1 that answers each path with a fixed script, records
/// the request heads it saw, and can hold a connection open without answering.
class ScriptedServer {
public:
    ScriptedServer() {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // sin_port stays zero from the value-initialisation, so bind takes a free port picked by
        // the system, and getsockname below reads back which one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        int length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, because accept_loop uses listener_ and url() uses port_, both set above.
        acceptor_ = std::thread([this] { accept_loop(); });
    }
    ~ScriptedServer() {
        // Set before anything is closed, so a serve loop that wakes from a shut-down socket sees
        // it and stops waiting.
        stopping_ = true;
        ::closesocket(listener_);
        // Closing the listener makes accept fail, which ends accept_loop; once it is joined,
        // connections_ no longer grows and can be walked below.
        acceptor_.join();
        {
            std::lock_guard lock(mutex_);
            // Wakes any recv still blocked in the "/stall" and "/silent" handlers, so the joins
            // below can finish.
            for (SOCKET s : open_) ::shutdown(s, SD_BOTH);
        }
        // Read without the lock: the acceptor, the only thread that adds to connections_, has
        // already been joined.
        for (auto& t : connections_) t.join();
        ::WSACleanup();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Returns a copy taken under the lock, because connection threads may still be appending while
    // a test reads it.
    std::vector<std::string> heads() {
        std::lock_guard lock(mutex_);
        return heads_;
    }

private:
    // Each accepted socket gets its own serving thread, and is listed in open_ under the same lock
    // so the destructor can shut it down.
    void accept_loop() {
        for (;;) {
            SOCKET s = ::accept(listener_, nullptr, nullptr);
            if (s == INVALID_SOCKET) return;
            std::lock_guard lock(mutex_);
            open_.push_back(s);
            connections_.emplace_back([this, s] { serve(s); });
        }
    }

    void serve(SOCKET s) {
        std::string head;
        char buffer[4096];
        // Reads only up to the blank line that ends the request head; any bytes after it in the
        // buffer are kept in head.
        while (head.find("\r\n\r\n") == std::string::npos) {
            int n = ::recv(s, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard lock(mutex_);
            heads_.push_back(head);
        }
        // Skips the four characters of "GET ": for "GET /echo?x=1 HTTP/1.1" this takes
        // "/echo?x=1", and the next line cuts it to "/echo".
        std::string path = head.substr(4, head.find(' ', 4) - 4);
        path = path.substr(0, path.find('?'));
        if (path.rfind("/ok/", 0) == 0) {
            // "/ok/10" gives a 10-byte body with a matching Content-Length.
            std::string body = body_of(std::stoul(path.substr(4)));
            send_all(s, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: close\r\n\r\n" + body);
        } else if (path == "/chunked") {
            // Two chunks of 5 and 6 bytes and the zero-length chunk that ends the body; no length
            // is ever announced.
            send_all(s,
                     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                     "5\r\nfirst\r\n6\r\nsecond\r\n0\r\n\r\n");
        } else if (path == "/missing") {
            send_all(s, "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\nConnection: close\r\n\r\nnope");
        } else if (path == "/short") {
            // Promises 1000 bytes, sends 500 and closes: a successful status with a body cut
            // short.
            send_all(s,
                     "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + body_of(500));
        } else if (path == "/short-missing") {
            // An error status whose body is short too: 4 bytes sent of 1000 promised.
            send_all(s, "HTTP/1.1 404 Not Found\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nnope");
        } else if (path == "/echo") {
            // The body is the request head exactly as it arrived, so a test can look at what the
            // client put on the wire.
            send_all(s, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(head.size()) +
                            "\r\nConnection: close\r\n\r\n" + head);
        } else if (path == "/stall") {
            // The head and part of the body, then nothing until the server stops.
            send_all(s,
                     "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" + body_of(10));
            // recv returns when the client closes or the destructor shuts the socket down;
            // stopping_ is checked only between reads, so it cannot end a blocked one by itself.
            while (!stopping_ && ::recv(s, buffer, sizeof buffer, 0) > 0) {
            }
        } else {
            // "/silent": never a byte of answer.
            while (!stopping_ && ::recv(s, buffer, sizeof buffer, 0) > 0) {
            }
        }
        ::shutdown(s, SD_SEND);
        ::closesocket(s);
        std::lock_guard lock(mutex_);
        // Taken out of the list once closed, so the destructor only shuts down connections still
        // being served.
        std::erase(open_, s);
    }

    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    // Atomic because the destructor writes it while connection threads read it.
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    // Guards connections_, open_ and heads_.
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::vector<SOCKET> open_;
    // Each request head in arrival order, blank line included.
    std::vector<std::string> heads_;
};

/// What one GET delivered.
struct Fetched {
    core::Result<int> result = core::Error{"not run"};
    // One entry for each call of the head callback.
    std::vector<ports::HttpResponseHead> heads;
    std::string body;
    // How many times the body callback ran.
    int chunks = 0;
};

// With take_body false, the head callback refuses the body. With stop_after_chunks 1, the first
// piece makes chunks 1, 1 < 1 is false, and the transfer ends after that piece. A negative value
// never stops it.
Fetched fetch(WinHttpClient& client, const ports::HttpRequest& request, bool take_body = true,
              int stop_after_chunks = -1) {
    Fetched f;
    f.result = client.get(
        request,
        [&](const ports::HttpResponseHead& head) {
            f.heads.push_back(head);
            return take_body;
        },
        [&](std::span<const std::uint8_t> chunk) {
            f.body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
            ++f.chunks;
            return stop_after_chunks < 0 || f.chunks < stop_after_chunks;
        });
    return f;
}

TEST(WinHttpClient, DeliversStatusLengthAndTheWholeBodyInBoundedPieces) {
    ScriptedServer server;
    WinHttpClient client(WinHttpClient::Schemes::https_and_plain_http);
    const std::size_t size = 300 * 1024;
    Fetched f = fetch(client, {server.url("/ok/" + std::to_string(size)), {}, 0ms});
    ASSERT_TRUE(f.result.ok()) << f.result.error();
    EXPECT_EQ(f.result.value(), 200);
    ASSERT_EQ(f.heads.size(), 1u);
    EXPECT_EQ(f.heads[0].status, 200);
    EXPECT_EQ(f.heads[0].content_length, size);
    EXPECT_EQ(f.body, body_of(size));
    // 300 KiB is 307200 bytes; at most 65536 per piece that is 4.69, so at least 5 pieces.
    EXPECT_GE(f.chunks, 5);  // never more than 64 KiB at once
}

TEST(WinHttpClient, ChunkedBodyHasNoLength) {
    ScriptedServer server;
    WinHttpClient client(WinHttpClient::Schemes::https_and_plain_http);
    Fetched f = fetch(client, {server.url("/chunked"), {}, 0ms});
    ASSERT_TRUE(f.result.ok()) << f.result.error();
    // The chunk framing must not leak into the body: only the 11 payload bytes arrive.
    EXPECT_EQ(f.heads.at(0).content_length, std::nullopt);
    EXPECT_EQ(f.body, "firstsecond");
}

TEST(WinHttpClient, RequestHeadersAreSent) {
    ScriptedServer server;
    WinHttpClient client(WinHttpClient::Schemes::https_and_plain_http);
    Fetched f = fetch(client, {server.url("/echo?x=1"), {{"Accept", "application/json"}}, 0ms});
    ASSERT_TRUE(f.result.ok()) << f.result.error();
    // The query string must reach the request line unchanged.
    EXPECT_NE(f.body.find("GET /echo?x=1 HTTP/1.1"), std::string::npos) << f.body;
    EXPECT_NE(f.body.find("Accept: application/json"), std::string::npos) << f.body;
}

TEST(WinHttpClient, CallbacksStopTheTransfer) {
    ScriptedServer server;
    WinHttpClient client(WinHttpClient::Schemes::https_and_plain_http);
    Fetched head_only = fetch(client, {server.url("/ok/200000"), {}, 0ms}, /*take_body=*/false);
    ASSERT_TRUE(head_only.result.ok());
    EXPECT_EQ(head_only.result.value(), 200);
    // Refusing the body still gives a successful result carrying the status.
    EXPECT_EQ(head_only.chunks, 0);

    Fetched one_piece = fetch(client, {server.url("/ok/400000"), {}, 0ms}, true, /*stop_after_chunks=*/1);
    ASSERT_TRUE(one_piece.result.ok());
    EXPECT_EQ(one_piece.result.value(), 200);
    EXPECT_EQ(one_piece.chunks, 1);
    // The body callback's false ends the transfer early, and the result is still the status, not
    // an error.
    EXPECT_LT(one_piece.body.size(), 400000u);
}

TEST(WinHttpClient, AnErrorStatusIsAnAnswerAndABrokenGoodAnswerIsAFailure) {
    ScriptedServer server;
    WinHttpClient client(WinHttpClient::Schemes::https_and_plain_http);
    struct Case {
        const char* path;
        bool ok;
        int status;
    };
    for (const Case& c :
         {Case{"/missing", true, 404}, Case{"/short-missing", true, 404}, Case{"/short", false, 0}}) {
        SCOPED_TRACE(c.path);
        Fetched f = fetch(client, {server.url(c.path), {}, 2000ms});
        ASSERT_EQ(f.result.ok(), c.ok) << (f.result.ok() ? "" : f.result.error());
        if (c.ok) {
            EXPECT_EQ(f.result.value(), c.status);
        }
    }
}

TEST(WinHttpClient, FailuresBeforeAnAnswer) {
    ScriptedServer server;
    WinHttpClient plain(WinHttpClient::Schemes::https_and_plain_http);
    // Nothing listens on port 9 of loopback.
    EXPECT_FALSE(fetch(plain, {"http://127.0.0.1:9/", {}, 2000ms}).result.ok());
    EXPECT_FALSE(fetch(plain, {"not a url", {}, 0ms}).result.ok());
    // A server that never answers: the time-out ends the wait.
    Fetched silent = fetch(plain, {server.url("/silent"), {}, 500ms});
    EXPECT_FALSE(silent.result.ok());
    EXPECT_TRUE(silent.heads.empty());

    // The product's client fetches HTTPS only: a plain address never reaches the server.
    WinHttpClient https_only;
    // Counted before the refused fetch, so any request that did reach the server would raise the
    // count checked below.
    const std::size_t seen = server.heads().size();
    Fetched refused = fetch(https_only, {server.url("/ok/10"), {}, 0ms});
    ASSERT_FALSE(refused.result.ok());
    EXPECT_NE(refused.result.error().find("not an HTTPS address"), std::string::npos);
    EXPECT_EQ(server.heads().size(), seen);
}

TEST(WinHttpClient, CancelEndsAStalledTransferAndEveryLaterOne) {
    ScriptedServer server;
    WinHttpClient client(WinHttpClient::Schemes::https_and_plain_http);
    std::atomic<bool> body_started{false};
    core::Result<int> result = core::Error{"not run"};
    std::thread transfer([&] {
        result = client.get(
            // Closing the request wakes a blocked read on Windows; Wine wakes it only at the
            // time-out, so the time-out is short enough for a test run.
            {server.url("/stall"), {}, 2000ms}, [](const ports::HttpResponseHead&) { return true; },
            [&](std::span<const std::uint8_t>) {
                body_started = true;
                return true;
            });
    });
    // Waits up to 200 × 25 ms = 5 s for the first body piece, so the cancel lands mid-body and not
    // before the request.
    for (int i = 0; i < 200 && !body_started; ++i) std::this_thread::sleep_for(25ms);
    EXPECT_TRUE(body_started);
    client.cancel();
    transfer.join();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "the request was cancelled");
    // The cancel persists: a later fetch on the same client also fails, even against a server that
    // answers.
    EXPECT_FALSE(fetch(client, {server.url("/ok/10"), {}, 0ms}).result.ok());
}

}  // namespace
}  // namespace zelvo::windows_host
