#pragma once
// Who is connected: the realtime connections of each user with the login session each
// belongs to, and delivery of one serialised event to many users. Knows nothing of
// sockets: a connection is anything that can queue a shared text frame and be closed.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelvo::realtime {

using UserId = std::int64_t;
using Frame = std::shared_ptr<const std::string>;

/// Close codes the service ends a connection with.
constexpr std::uint16_t kCloseGoingAway = 1001;  ///< the service is stopping
constexpr std::uint16_t kCloseSignedOut = 4001;  ///< the session ended or its token expired

/// Who a realtime token belongs to, and until when the connection may stay open.
struct Identity {
    UserId user = 0;
    std::int64_t session = 0;
    std::int64_t expires_at = std::numeric_limits<std::int64_t>::max();  ///< ms since the epoch
};

/// Where connections live: an event loop that runs posted tasks on its own thread, in
/// the order they were posted.
class Loop {
public:
    virtual ~Loop() = default;
    virtual void post(std::function<void()> task) = 0;
};

/// One realtime connection as the hub sees it.
class Connection {
public:
    virtual ~Connection() = default;
    /// Queues a frame for sending; must not block. The same frame goes to many connections.
    /// Called on the connection's loop when it has one, else on the delivering thread.
    virtual void send(Frame frame) = 0;
    /// The loop the connection lives on; nullptr: `send` may be called from any thread.
    virtual Loop* loop() { return nullptr; }
    /// Ends the connection with a close frame; must not block. The hub has already
    /// forgotten it, so nothing more is sent to it.
    virtual void close(std::uint16_t code, const std::string& reason) {
        (void)code;
        (void)reason;
    }
};

class Hub {
public:
    /// Called with (user, online) when a user's first connection opens or last one closes.
    using OnlineChanged = std::function<void(UserId, bool)>;

    void on_online_changed(OnlineChanged callback) { online_changed_ = std::move(callback); }
    /// Where `on_online_changed` callbacks run: `run(task)` runs the task (e.g. posts it to
    /// the thread that owns what the callback touches). Empty: on the calling thread. A
    /// posted callback may run after the state changed again: it is told what was true
    /// when it was called, and may check is_online.
    using Runner = std::function<void(std::function<void()>)>;
    void set_notifier(Runner run);

    /// Registers a live connection of `user`, belonging to login `session` (0: none) and
    /// allowed to stay open until `expires_at` unless the session is renewed.
    void join(UserId user, const std::shared_ptr<Connection>& connection, std::int64_t session = 0,
              std::int64_t expires_at = std::numeric_limits<std::int64_t>::max());
    /// Forgets a connection (called once, when it closes).
    void leave(UserId user, const Connection* connection);

    /// Sends `frame` to every connection of each listed user. Users may repeat. Each loop
    /// gets one task for all its connections, so a connection sees events in the order
    /// they were delivered.
    void deliver(const std::vector<UserId>& users, const Frame& frame);

    /// Called as each delivery starts; what it returns is kept until every loop the
    /// delivery reached has written its frames (as far as the sockets took them). Set
    /// before the first delivery.
    using Watch = std::function<std::shared_ptr<void>()>;
    void watch_deliveries(Watch watch) { watch_ = std::move(watch); }

    /// Closes every connection of `session` as signed out.
    void end_session(std::int64_t session);
    /// Closes every connection of `user` except those of `keep_session` (0: none kept) as signed out.
    void end_sessions_of(UserId user, std::int64_t keep_session = 0);
    /// The session was renewed: its connections may stay open until `expires_at`.
    void extend_session(std::int64_t session, std::int64_t expires_at);
    /// Closes, as signed out, the connections whose time ran out by `now`.
    void expire(std::int64_t now);
    /// Closes every connection with `code` (shutdown).
    void close_all(std::uint16_t code, const std::string& reason);

    [[nodiscard]] bool is_online(UserId user) const;
    [[nodiscard]] std::size_t connection_count() const;

private:
    struct Entry {
        std::weak_ptr<Connection> connection;
        std::int64_t session = 0;
        std::int64_t expires_at = 0;
    };
    /// Removes the entries `drop` selects and closes them with `code` outside the lock.
    void remove_where(const std::function<bool(UserId, const Entry&)>& drop, std::uint16_t code,
                      const std::string& reason);

    mutable std::mutex mutex_;
    std::unordered_map<UserId, std::vector<Entry>> connections_;
    void notify(UserId user, bool online);

    OnlineChanged online_changed_;
    Runner notifier_;  ///< guarded by mutex_
    Watch watch_;
};

/// The envelope `{"op": op, "d": d}` as one shared frame, serialised once.
Frame make_event(const std::string& op, const std::string& d_json);

}  // namespace zelvo::realtime
