#pragma once
// The service's threads: a few I/O loops that own the connections (accepting, reading,
// writing, WebSocket frames, static files), and one application loop where the handlers,
// the store and the hub's callbacks run, one task at a time, so that none of them needs
// a lock of its own and a slow query never stalls a socket.

#include <functional>
#include <memory>
#include <vector>

#include "net/beast.h"
#include "realtime/hub.h"

namespace zelvo::net {

/// Output gathered while a loop runs its queued tasks, written once they are done.
class Batched {
public:
    virtual ~Batched() = default;
    virtual void flush() = 0;
};

/// One event loop: an io_context that one thread runs.
class IoLoop : public realtime::Loop {
public:
    asio::io_context ioc{1};
    void post(std::function<void()> task) override { asio::post(ioc, std::move(task)); }

    /// Calls `who->flush()` after the tasks already queued on this loop, once however
    /// often it is asked before then. Events that arrive together (several deliveries
    /// waiting behind a busy loop) thus leave a socket in one write, while a lone event
    /// waits for nothing. Only on this loop's thread.
    void flush_later(std::shared_ptr<Batched> who) {
        waiting_.push_back(std::move(who));
        if (waiting_.size() == 1) asio::post(ioc, [this] { flush_waiting(); });
    }

private:
    void flush_waiting() {
        // Flushing may ask again (a socket that drained and has more): that goes to the
        // next round, after the tasks queued meanwhile.
        flushing_.swap(waiting_);
        for (auto& who : flushing_) who->flush();
        flushing_.clear();
    }
    std::vector<std::shared_ptr<Batched>> waiting_, flushing_;
};

struct Loops {
    IoLoop* app = nullptr;
    /// Accepts connections and counts them per address, nothing else: what lives as long
    /// as a connection (its socket's state, its slot) is allocated on this thread, packed
    /// together instead of strewn among the short-lived request parsing of the I/O loops,
    /// whose memory can then go back to the system after a burst of handshakes.
    IoLoop* accept = nullptr;
    std::vector<IoLoop*> io;  ///< at least one
};

}  // namespace zelvo::net
