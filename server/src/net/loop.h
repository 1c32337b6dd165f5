#pragma once
// The service's threads: a few I/O loops that own the connections (accepting, reading,
// writing, WebSocket frames, static files), and one application loop where the handlers,
// the store and the hub's callbacks run, one task at a time, so that none of them needs
// a lock of its own and a slow query never stalls a socket.

#include <chrono>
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

/// Something a loop looks at about once a second (a connection's keep-alive and
/// closing deadlines): one timer per loop instead of one per connection.
class Ticking {
public:
    virtual ~Ticking() = default;
    virtual void tick(std::chrono::steady_clock::time_point now) = 0;

private:
    friend class IoLoop;
    Ticking* prev_ = nullptr;
    Ticking* next_ = nullptr;
    bool ticked_ = false;  ///< on its loop's list
};

/// One event loop: an io_context that one thread runs.
class IoLoop : public realtime::Loop {
    // Declared before the io_context, so that what its destruction destroys (sessions
    // held by their waits) may still leave the list.
    Ticking* ticking_ = nullptr;
    Ticking* next_tick_ = nullptr;  ///< the next one a running tick visits
    bool ticker_running_ = false;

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

    /// Ticks `who` about once a second until `forget(who)`. Only on this loop's thread.
    void keep(Ticking* who) {
        if (who->ticked_) return;
        who->ticked_ = true;
        who->prev_ = nullptr;
        who->next_ = ticking_;
        if (ticking_) ticking_->prev_ = who;
        ticking_ = who;
        if (!ticker_running_) start_ticker();
    }
    void forget(Ticking* who) {
        if (!who->ticked_) return;
        who->ticked_ = false;
        if (who->prev_)
            who->prev_->next_ = who->next_;
        else
            ticking_ = who->next_;
        if (who->next_) who->next_->prev_ = who->prev_;
        if (next_tick_ == who) next_tick_ = who->next_;
        who->prev_ = who->next_ = nullptr;
    }

private:
    void start_ticker() {
        ticker_running_ = true;
        ticker_.expires_after(std::chrono::seconds(1));
        ticker_.async_wait([this](beast::error_code ec) {
            ticker_running_ = false;
            if (ec) return;
            auto now = std::chrono::steady_clock::now();
            // A tick may take its own entry off the list.
            for (Ticking* who = ticking_; who; who = next_tick_) {
                next_tick_ = who->next_;
                who->tick(now);
            }
            next_tick_ = nullptr;
            if (ticking_) start_ticker();
        });
    }

    void flush_waiting() {
        // Flushing may ask again (a socket that drained and has more): that goes to the
        // next round, after the tasks queued meanwhile.
        flushing_.swap(waiting_);
        for (auto& who : flushing_) who->flush();
        flushing_.clear();
    }
    std::vector<std::shared_ptr<Batched>> waiting_, flushing_;
    asio::steady_timer ticker_{ioc};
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
