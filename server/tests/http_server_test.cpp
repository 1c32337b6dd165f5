// Talks to a real listening server over a plain socket.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "app.h"
#include "http/static_files.h"
#include "net/server.h"

namespace {
std::string exchange(std::uint16_t port, const std::string& request) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return {};
    }
    ::send(fd, request.data(), request.size(), 0);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}
}  // namespace

TEST(HttpServer, AnswersBootstrapOverTheNetwork) {
    zelvo::App app(":memory:", {});
    zelvo::http::StaticFiles files{std::filesystem::path{}};
    // Port 0 lets the system pick a free port, which server.port() reports after start(). run()
    // blocks on its own thread, and stop() is what lets that thread end before join().
    zelvo::net::Server server({"127.0.0.1", 0}, app.router(), files);
    server.start();
    std::thread loop([&] { server.run(false); });

    std::string reply = exchange(
        server.port(), "GET /api/v1/client/bootstrap HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string missing =
        exchange(server.port(), "GET /api/v1/missing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    server.stop();
    loop.join();

    // The replies are checked only after the server has stopped. The status line must open the
    // reply, and the JSON body starts after the first blank line.
    ASSERT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    EXPECT_NE(reply.find("Content-Type: application/json"), std::string::npos);
    auto body = nlohmann::json::parse(reply.substr(reply.find("\r\n\r\n") + 4));
    EXPECT_TRUE(body.at("announcements").empty());
    EXPECT_EQ(missing.rfind("HTTP/1.1 404", 0), 0u) << missing;
}
