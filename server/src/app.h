#pragma once
// The whole service without its sockets: store, realtime hub, handler context and
// routes, wired together. The network layer and the tests both build on this.

#include <memory>
#include <string>

#include "handlers/api.h"
#include "http/policy.h"
#include "http/router.h"
#include "realtime/hub.h"
#include "store/store.h"
#include "work/worker_pool.h"

namespace zelvo {

class App {
public:
    /// `db_path` ":memory:" keeps everything in memory (tests, no --data-dir); uploaded
    /// files go to `config.data_dir`, or to a temporary folder when it is empty.
    App(const std::string& db_path, handlers::Config config);

    http::Router& router() { return router_; }
    store::Store& store() { return store_; }
    realtime::Hub& hub() { return hub_; }
    handlers::Context& context() { return ctx_; }
    store::FileStore& files() { return files_; }

    /// Body limits, refusal texts and log masking for the network layer.
    [[nodiscard]] http::Policy http_policy() const;

    /// Who a realtime token belongs to, for the /ws upgrade.
    std::optional<realtime::Identity> realtime_user(const std::string& token);

    /// Closes realtime connections whose access token has run out; called every second.
    void sweep();

    /// Waits for hashing in progress and drops what is still queued; before the event
    /// loop that would receive the results goes away.
    void stop_workers();

private:
    void on_online_changed(realtime::UserId user, bool online);

    store::Store store_;
    realtime::Hub hub_;
    std::unique_ptr<work::WorkerPool> workers_;
    store::FileStore files_;
    handlers::Context ctx_;
    http::Router router_;
};

/// The SQLite file inside a data folder.
std::string database_path(const std::string& data_dir);

}  // namespace zelvo
