#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "http/router.h"
#include "http/static_files.h"
#include "net/beast.h"
#include "net/loop.h"
#include "net/server.h"

namespace zelvo::net {

class Listener;

/// One open connection counted against its address; released when the last owner (the
/// HTTP session, then the realtime session it became) lets go of it.
class ConnectionSlot {
public:
    ConnectionSlot(std::weak_ptr<Listener> listener, std::string address)
        : listener_(std::move(listener)), address_(std::move(address)) {}
    ~ConnectionSlot();
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;
    [[nodiscard]] const std::string& address() const { return address_; }

private:
    std::weak_ptr<Listener> listener_;
    std::string address_;
};

/// Accepts connections and hands each to its own HTTP session. Caps connections per
/// address; when the process runs out of descriptors it pauses (logging once) and resumes
/// as soon as a connection closes, instead of spinning on a failing accept.
class Listener : public std::enable_shared_from_this<Listener> {
public:
    /// Accepts on the accepting loop and hands connections to the I/O loops in turn.
    Listener(const Loops& loops, tcp::endpoint endpoint, const http::Router& router,
             const http::StaticFiles& files, const Realtime& realtime, const ServerConfig& config);

    /// Starts accepting.
    void run();
    /// Stops accepting for good (shutdown).
    void stop();

    [[nodiscard]] tcp::endpoint local_endpoint() const { return acceptor_.local_endpoint(); }

private:
    friend class ConnectionSlot;
    void do_accept();
    void on_accept(std::size_t index, beast::error_code ec, tcp::socket socket);
    void released(const std::string& address);
    void resume();
    /// Makes the sessions of the connections handed to I/O loop `index` (on that loop).
    void adopt(std::size_t index);

    /// Accepted connections on their way to one I/O loop. A queue that keeps its storage,
    /// rather than a task per connection: a task would be allocated on the accepting
    /// thread and freed on the loop, leaving holes among the connections' lasting state.
    struct Handoff {
        std::mutex mutex;
        std::vector<std::pair<tcp::socket, std::shared_ptr<ConnectionSlot>>> waiting, taken;
    };
    std::vector<std::unique_ptr<Handoff>> handoffs_;

    const Loops& loops_;
    std::size_t next_loop_ = 0;
    tcp::acceptor acceptor_;
    asio::steady_timer retry_;
    const http::Router& router_;
    const http::StaticFiles& files_;
    const Realtime& realtime_;
    const ServerConfig& config_;
    std::unordered_map<std::string, std::size_t> per_address_;
    bool paused_ = false;
    bool accepting_ = false;  ///< an accept is outstanding
    bool stopped_ = false;
};

}  // namespace zelvo::net
