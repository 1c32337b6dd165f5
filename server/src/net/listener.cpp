#include "net/listener.h"

#include <stdexcept>

#include "log.h"
#include "net/http_session.h"

namespace zelvo::net {

namespace {
// While descriptors are exhausted, accepting is retried at this pace unless a closing
// connection frees one earlier.
constexpr auto kRetryPause = std::chrono::milliseconds(250);
}  // namespace

ConnectionSlot::~ConnectionSlot() {
    if (auto l = listener_.lock()) {
        // Slots die on any I/O loop; the listener's state lives on the accepting one.
        asio::post(l->acceptor_.get_executor(), [l, address = address_] { l->released(address); });
    }
}

Listener::Listener(const Loops& loops, tcp::endpoint endpoint, const http::Router& router,
                   const http::StaticFiles& files, const Realtime& realtime, const ServerConfig& config)
    : loops_(loops),
      acceptor_(loops.accept->ioc),
      retry_(acceptor_.get_executor()),
      router_(router),
      files_(files),
      realtime_(realtime),
      config_(config) {
    for (std::size_t i = 0; i < loops.io.size(); ++i) handoffs_.push_back(std::make_unique<Handoff>());
    beast::error_code ec;
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("cannot listen on " + endpoint.address().to_string() + ":" +
                                 std::to_string(endpoint.port()) + ": " + ec.message());
}

void Listener::run() { do_accept(); }

void Listener::stop() {
    asio::dispatch(acceptor_.get_executor(), [self = shared_from_this()] {
        self->stopped_ = true;
        self->retry_.cancel();
        beast::error_code ignored;
        self->acceptor_.close(ignored);
    });
}

void Listener::do_accept() {
    if (stopped_ || accepting_) return;
    accepting_ = true;
    // The new connection lives on the next I/O loop: connections spread over the cores.
    std::size_t index = next_loop_++ % loops_.io.size();
    acceptor_.async_accept(loops_.io[index]->ioc,
                           [self = shared_from_this(), index](beast::error_code ec, tcp::socket socket) {
                               self->on_accept(index, ec, std::move(socket));
                           });
}

void Listener::on_accept(std::size_t index, beast::error_code ec, tcp::socket socket) {
    accepting_ = false;
    if (ec == asio::error::operation_aborted || stopped_) return;
    if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
        ec == asio::error::no_memory || ec.value() == ENFILE) {
        if (!paused_) log_event("accept_paused", {{"error", ec.message()}});
        paused_ = true;
        retry_.expires_after(kRetryPause);
        retry_.async_wait([self = shared_from_this()](beast::error_code e) {
            if (!e) self->resume();
        });
        return;
    }
    if (paused_) {
        paused_ = false;
        log_event("accept_resumed");
    }
    if (ec) {
        log_event("accept_failed", {{"error", ec.message()}});
        return do_accept();
    }
    beast::error_code aec;
    auto remote = socket.remote_endpoint(aec);
    std::string address = aec ? std::string() : remote.address().to_string();
    auto& count = per_address_[address];
    if (config_.max_connections_per_address > 0 && count >= config_.max_connections_per_address) {
        // Over the cap: closed at once, before anything is read.
        beast::error_code ignored;
        socket.close(ignored);
        return do_accept();
    }
    ++count;
    auto slot = std::make_shared<ConnectionSlot>(weak_from_this(), address);
    // The session and its buffers belong to the connection's loop, and are made there.
    auto& handoff = *handoffs_[index];
    bool first = false;
    {
        std::lock_guard lock(handoff.mutex);
        first = handoff.waiting.empty();
        handoff.waiting.emplace_back(std::move(socket), std::move(slot));
    }
    if (first) asio::post(loops_.io[index]->ioc, [self = shared_from_this(), index] { self->adopt(index); });
    do_accept();
}

void Listener::adopt(std::size_t index) {
    auto& handoff = *handoffs_[index];
    {
        std::lock_guard lock(handoff.mutex);
        handoff.taken.swap(handoff.waiting);
    }
    auto& loop = *loops_.io[index];
    for (auto& [socket, slot] : handoff.taken)
        std::make_shared<HttpSession>(std::move(socket), loop, *loops_.app, router_, files_, realtime_,
                                      config_, std::move(slot))
            ->run();
    handoff.taken.clear();
}

void Listener::released(const std::string& address) {
    auto it = per_address_.find(address);
    if (it != per_address_.end() && --it->second == 0) per_address_.erase(it);
    // A descriptor came free: no need to wait for the retry timer.
    if (paused_) {
        retry_.cancel();
        resume();
    }
}

void Listener::resume() {
    if (stopped_ || !paused_) return;
    // Still marked paused until an accept succeeds, so the pause is logged only once.
    do_accept();
}

}  // namespace zelvo::net
