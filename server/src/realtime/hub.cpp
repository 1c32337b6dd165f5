/*
 * Keeps, under one mutex, a map from each user to weak handles of their open connections, together
 * with each connection's session and expiry. A user's key exists only while their list is
 * non-empty, which is what is_online tests. Every change is made under the lock, and calls out of
 * the hub (send, close and the online callback) happen after it is released, so a connection may
 * call back in. deliver fans one shared frame out to each loop. remove_where backs every way of
 * closing connections, and a leave that follows such a removal finds nothing and stays silent.
 */
#include "realtime/hub.h"

#include <algorithm>
#include <unordered_set>

#include <nlohmann/json.hpp>

namespace zelvo::realtime {

namespace {
const std::string kSignedOutReason = "session ended";
}

void Hub::set_notifier(Runner run) {
    std::lock_guard lock(mutex_);
    notifier_ = std::move(run);
}

// The runner is copied under the lock and used outside it; without a runner the callback runs
// right here on the caller's thread.
void Hub::notify(UserId user, bool online) {
    if (!online_changed_) return;
    Runner run;
    {
        std::lock_guard lock(mutex_);
        run = notifier_;
    }
    if (!run) return online_changed_(user, online);
    run([this, user, online] { online_changed_(user, online); });
}

void Hub::join(UserId user, const std::shared_ptr<Connection>& connection, std::int64_t session,
               std::int64_t expires_at) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        auto& list = connections_[user];
        // Only the change from no connections to one reports the user as online.
        first = list.empty();
        list.push_back({connection, session, expires_at});
    }
    if (first) notify(user, true);
}

void Hub::leave(UserId user, const Connection* connection) {
    bool last = false;
    {
        std::lock_guard lock(mutex_);
        auto it = connections_.find(user);
        if (it == connections_.end()) return;
        auto& list = it->second;
        auto before = list.size();
        // Also drops entries whose connection no longer exists.
        std::erase_if(list, [&](const Entry& e) {
            auto p = e.connection.lock();
            return !p || p.get() == connection;
        });
        // When nothing was removed, remove_where already took this connection and reported the
        // user offline, so no second report is made.
        if (list.size() == before) return;
        if (list.empty()) {
            connections_.erase(it);
            last = true;
        }
    }
    if (last) notify(user, false);
}

void Hub::deliver(const std::vector<UserId>& users, const Frame& frame) {
    // Copy the targets under the lock, send outside it: a connection may call back into
    // the hub (leave) while it handles an overflow.
    auto watched = watch_ ? watch_() : nullptr;
    std::vector<std::shared_ptr<Connection>> direct;
    std::vector<std::pair<Loop*, std::vector<std::shared_ptr<Connection>>>> by_loop;
    {
        std::lock_guard lock(mutex_);
        std::unordered_set<UserId> seen;
        seen.reserve(users.size());
        for (UserId user : users) {
            // A user listed twice still gets the frame only once on each connection.
            if (!seen.insert(user).second) continue;
            auto it = connections_.find(user);
            if (it == connections_.end()) continue;
            for (const auto& e : it->second) {
                auto p = e.connection.lock();
                if (!p) continue;
                Loop* loop = p->loop();
                if (!loop) {
                    direct.push_back(std::move(p));
                    continue;
                }
                // A handful of loops: a linear search beats any map.
                auto group = std::find_if(by_loop.begin(), by_loop.end(),
                                          [loop](const auto& g) { return g.first == loop; });
                if (group == by_loop.end()) {
                    by_loop.emplace_back(loop, std::vector<std::shared_ptr<Connection>>{});
                    group = std::prev(by_loop.end());
                }
                group->second.push_back(std::move(p));
            }
        }
    }
    // Connections without a loop are sent to on the delivering thread, after the lock is released.
    for (const auto& t : direct) t->send(frame);
    for (auto& [loop, targets] : by_loop)
        loop->post([targets = std::move(targets), frame, loop = loop, watched] {
            // Each queued copy of the frame counts a reference: a loop of its own keeps
            // that count from bouncing between the cores' caches once per recipient.
            Frame own = targets.size() > 1 ? std::make_shared<const std::string>(*frame) : frame;
            for (const auto& t : targets) t->send(own);
            // A connection writes what it queued in a task of its own, posted by its first
            // send: the watch ends after it.
            if (watched) loop->post([watched] {});
        });
}

void Hub::remove_where(const std::function<bool(UserId, const Entry&)>& drop, std::uint16_t code,
                       const std::string& reason) {
    std::vector<std::shared_ptr<Connection>> closing;
    std::vector<UserId> gone;
    {
        std::lock_guard lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            auto& list = it->second;
            // An entry that drop selects is removed even when its connection is already gone; only
            // connections still alive are queued for close.
            std::erase_if(list, [&](const Entry& e) {
                if (!drop(it->first, e)) return false;
                if (auto p = e.connection.lock()) closing.push_back(std::move(p));
                return true;
            });
            if (list.empty()) {
                gone.push_back(it->first);
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Forgotten first, closed after: nothing more reaches a connection once it is chosen.
    for (const auto& c : closing) c->close(code, reason);
    // Offline reports go out after the closes, one for each user whose list emptied.
    for (UserId user : gone) notify(user, false);
}

void Hub::end_session(std::int64_t session) {
    // Session 0 marks connections without a login session, so it is ignored here and those
    // connections stay open.
    if (session == 0) return;
    remove_where([session](UserId, const Entry& e) { return e.session == session; }, kCloseSignedOut,
                 kSignedOutReason);
}

void Hub::end_sessions_of(UserId user, std::int64_t keep_session) {
    remove_where(
        [user, keep_session](UserId u, const Entry& e) {
            // With keep_session 0, every connection of the user goes, including those without a
            // session.
            return u == user && (keep_session == 0 || e.session != keep_session);
        },
        kCloseSignedOut, kSignedOutReason);
}

void Hub::extend_session(std::int64_t session, std::int64_t expires_at) {
    if (session == 0) return;
    std::lock_guard lock(mutex_);
    for (auto& [user, list] : connections_)
        for (auto& e : list)
            if (e.session == session) e.expires_at = std::max(e.expires_at, expires_at);
}

void Hub::expire(std::int64_t now) {
    // An entry whose expiry equals now is closed; connections joined with the default maximum are
    // never closed here.
    remove_where([now](UserId, const Entry& e) { return e.expires_at <= now; }, kCloseSignedOut,
                 "token expired");
}

void Hub::close_all(std::uint16_t code, const std::string& reason) {
    remove_where([](UserId, const Entry&) { return true; }, code, reason);
}

bool Hub::is_online(UserId user) const {
    std::lock_guard lock(mutex_);
    return connections_.count(user) > 0;
}

std::size_t Hub::connection_count() const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    // Counts registered entries, including any whose connection has gone but has not yet been
    // swept out.
    for (const auto& [user, list] : connections_) n += list.size();
    return n;
}

Frame make_event(const std::string& op, const std::string& d_json) {
    // Only op is escaped; d_json is inserted as is and must already be valid JSON. For example, op
    // "typing" with d "{}" gives {"op":"typing","d":{}}.
    return std::make_shared<const std::string>("{\"op\":" + nlohmann::json(op).dump() + ",\"d\":" + d_json +
                                               "}");
}

}  // namespace zelvo::realtime
