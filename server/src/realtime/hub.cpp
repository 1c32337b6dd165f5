#include "realtime/hub.h"

#include <algorithm>
#include <unordered_set>

#include <nlohmann/json.hpp>

namespace zelvo::realtime {

void Hub::join(UserId user, const std::shared_ptr<Connection>& connection) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        auto& list = connections_[user];
        first = list.empty();
        list.push_back(connection);
    }
    if (first && online_changed_) online_changed_(user, true);
}

void Hub::leave(UserId user, const Connection* connection) {
    bool last = false;
    {
        std::lock_guard lock(mutex_);
        auto it = connections_.find(user);
        if (it == connections_.end()) return;
        auto& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const std::weak_ptr<Connection>& w) {
                                      auto p = w.lock();
                                      return !p || p.get() == connection;
                                  }),
                   list.end());
        if (list.empty()) {
            connections_.erase(it);
            last = true;
        }
    }
    if (last && online_changed_) online_changed_(user, false);
}

void Hub::deliver(const std::vector<UserId>& users, const Frame& frame) {
    // Copy the targets under the lock, send outside it: a connection may call back into
    // the hub (leave) while it handles an overflow.
    std::vector<std::shared_ptr<Connection>> targets;
    {
        std::lock_guard lock(mutex_);
        std::unordered_set<UserId> seen;
        for (UserId user : users) {
            if (!seen.insert(user).second) continue;
            auto it = connections_.find(user);
            if (it == connections_.end()) continue;
            for (const auto& w : it->second)
                if (auto p = w.lock()) targets.push_back(std::move(p));
        }
    }
    for (const auto& t : targets) t->send(frame);
}

bool Hub::is_online(UserId user) const {
    std::lock_guard lock(mutex_);
    return connections_.count(user) > 0;
}

std::size_t Hub::connection_count() const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& [user, list] : connections_) n += list.size();
    return n;
}

Frame make_event(const std::string& op, const std::string& d_json) {
    return std::make_shared<const std::string>("{\"op\":" + nlohmann::json(op).dump() + ",\"d\":" + d_json +
                                               "}");
}

}  // namespace zelvo::realtime
