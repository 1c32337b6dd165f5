#pragma once
// The network side of zelvo-server behind a small interface free of Asio, so the
// entry point and the tests do not compile the networking headers.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "http/router.h"
#include "http/static_files.h"
#include "realtime/hub.h"

namespace zelvo::net {

/// Where to listen and what to answer with.
struct ServerConfig {
    std::string address = "127.0.0.1";
    std::uint16_t port = 8787;                          ///< 0 picks a free port
    std::uint64_t body_limit = std::uint64_t{8} << 20;  ///< larger request bodies get 413
};

/// The realtime endpoint `/ws?token=…`: who a token belongs to, and where connections go.
struct Realtime {
    realtime::Hub* hub = nullptr;  ///< nullptr: no realtime endpoint
    std::function<std::optional<realtime::UserId>(const std::string& token)> authenticate;
};

class Server {
public:
    Server(ServerConfig config, const http::Router& router, const http::StaticFiles& files,
           Realtime realtime = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    /// Binds and listens; throws std::runtime_error with the reason when it cannot.
    void start();

    /// The bound port (after start).
    [[nodiscard]] std::uint16_t port() const;

    /// Runs the event loop until stop() or SIGINT/SIGTERM (when `handle_signals`).
    void run(bool handle_signals);

    /// Stops the event loop; safe from any thread.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zelvo::net
