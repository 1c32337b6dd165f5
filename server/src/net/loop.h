#pragma once
// The service's threads: a few I/O loops that own the connections (accepting, reading,
// writing, WebSocket frames, static files), and one application loop where the handlers,
// the store and the hub's callbacks run, one task at a time, so that none of them needs
// a lock of its own and a slow query never stalls a socket.

#include <functional>
#include <vector>

#include "net/beast.h"
#include "realtime/hub.h"

namespace zelvo::net {

/// One event loop: an io_context that one thread runs.
class IoLoop : public realtime::Loop {
public:
    asio::io_context ioc{1};
    void post(std::function<void()> task) override { asio::post(ioc, std::move(task)); }
};

struct Loops {
    IoLoop* app = nullptr;
    std::vector<IoLoop*> io;  ///< at least one; the first also accepts
};

}  // namespace zelvo::net
