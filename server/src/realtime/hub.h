#pragma once
// Who is connected: the realtime connections of each user, and delivery of one
// serialised event to many users. Knows nothing of sockets: a connection is anything
// that can queue a shared text frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelvo::realtime {

using UserId = std::int64_t;
using Frame = std::shared_ptr<const std::string>;

/// One realtime connection as the hub sees it.
class Connection {
public:
    virtual ~Connection() = default;
    /// Queues a frame for sending; must not block. The same frame goes to many connections.
    virtual void send(Frame frame) = 0;
};

class Hub {
public:
    /// Called with (user, online) when a user's first connection opens or last one closes.
    using OnlineChanged = std::function<void(UserId, bool)>;

    void on_online_changed(OnlineChanged callback) { online_changed_ = std::move(callback); }

    /// Registers a live connection of `user`.
    void join(UserId user, const std::shared_ptr<Connection>& connection);
    /// Forgets a connection (called once, when it closes).
    void leave(UserId user, const Connection* connection);

    /// Sends `frame` to every connection of each listed user. Users may repeat.
    void deliver(const std::vector<UserId>& users, const Frame& frame);

    [[nodiscard]] bool is_online(UserId user) const;
    [[nodiscard]] std::size_t connection_count() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<UserId, std::vector<std::weak_ptr<Connection>>> connections_;
    OnlineChanged online_changed_;
};

/// The envelope `{"op": op, "d": d}` as one shared frame, serialised once.
Frame make_event(const std::string& op, const std::string& d_json);

}  // namespace zelvo::realtime
