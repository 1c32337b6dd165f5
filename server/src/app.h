#pragma once
// The whole service without its sockets: store, realtime hub, handler context and
// routes, wired together. The network layer and the tests both build on this.

#include <memory>
#include <string>

#include "handlers/api.h"
#include "http/router.h"
#include "realtime/hub.h"
#include "store/store.h"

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

    /// The user behind a realtime token, for the /ws upgrade.
    std::optional<realtime::UserId> realtime_user(const std::string& token);

private:
    void on_online_changed(realtime::UserId user, bool online);

    store::Store store_;
    realtime::Hub hub_;
    store::FileStore files_;
    handlers::Context ctx_;
    http::Router router_;
};

/// The SQLite file inside a data folder.
std::string database_path(const std::string& data_dir);

}  // namespace zelvo
