#pragma once
// The network side of zelvo-server behind a small interface free of Asio, so the
// entry point and the tests do not compile the networking headers.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "http/policy.h"
#include "http/router.h"
#include "http/static_files.h"
#include "realtime/hub.h"

namespace zelvo::net {

/// Where to listen and what to answer with.
struct ServerConfig {
    std::string address = "127.0.0.1";
    std::uint16_t port = 8787;                          ///< 0 picks a free port
    std::uint64_t body_limit = std::uint64_t{8} << 20;  ///< larger request bodies get 413
    /// Per-path limits, texts and log masking; without them every body may reach `body_limit`.
    http::Policy policy = {};
    /// Open connections one address may hold (HTTP and realtime); 0: no cap.
    std::size_t max_connections_per_address = 512;
    /// How long a stopping service (SIGTERM) lets answers in progress finish.
    int drain_ms = 1500;
    /// Threads that own the connections; 0: one per core. Handlers run on one more.
    std::size_t io_threads = 0;
};

/// The realtime endpoint `/ws?token=…`: who a token belongs to, and where connections go.
struct Realtime {
    realtime::Hub* hub = nullptr;  ///< nullptr: no realtime endpoint
    std::function<std::optional<realtime::Identity>(const std::string& token)> authenticate;
    /// Called about once a second (closing connections whose token ran out); may be empty.
    std::function<void()> sweep = {};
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

    /// Runs the event loops until stop(), or until SIGINT/SIGTERM (when `handle_signals`)
    /// have closed realtime connections with 1001 and let answers in progress drain. The
    /// calling thread runs the handlers; the I/O loops get threads of their own.
    void run(bool handle_signals);

    /// Stops the event loops at once; safe from any thread.
    void stop();

    /// As SIGTERM does: going-away closes, no new connections, a brief drain, then stop.
    /// Safe from any thread.
    void shutdown();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Raises the soft limit of open descriptors to the hard one; returns the new soft limit.
std::uint64_t raise_descriptor_limit();

}  // namespace zelvo::net
