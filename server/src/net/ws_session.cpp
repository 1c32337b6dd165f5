#include "net/ws_session.h"

#include "log.h"
#include "net/listener.h"

namespace zelvo::net {

namespace {
// How long a closing handshake may take before the socket is simply closed.
constexpr auto kCloseTimeout = std::chrono::seconds(2);
}  // namespace

WsSession::WsSession(tcp::socket&& socket, realtime::Hub& hub, realtime::Identity who,
                     std::shared_ptr<ConnectionSlot> slot)
    : ws_(std::move(socket)), hub_(hub), who_(who), slot_(std::move(slot)) {}

void WsSession::run(bhttp::request<bhttp::string_body> request) {
    beast::get_lowest_layer(ws_).expires_never();
    // Handshake and idle limits with pings at half the idle time keep quiet connections open.
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(bhttp::field::server, "zelvo-server"); }));
    ws_.read_message_max(4096);
    ws_.async_accept(request, beast::bind_front_handler(&WsSession::on_accept, shared_from_this()));
}

void WsSession::on_accept(beast::error_code ec) {
    if (ec) return fail(ec, "ws_accept");
    joined_ = true;
    hub_.join(who_.user, shared_from_this(), who_.session, who_.expires_at);
    do_read();
}

void WsSession::do_read() {
    ws_.async_read(buffer_, beast::bind_front_handler(&WsSession::on_read, shared_from_this()));
}

void WsSession::on_read(beast::error_code ec, std::size_t) {
    if (ec) return fail(ec, "ws_read");
    // Clients have nothing to say on this channel; what they send is discarded.
    buffer_.consume(buffer_.size());
    do_read();
}

void WsSession::send(realtime::Frame frame) {
    asio::post(ws_.get_executor(), [self = shared_from_this(), frame = std::move(frame)]() mutable {
        self->queue(std::move(frame));
    });
}

void WsSession::close(std::uint16_t code, const std::string& reason) {
    asio::post(ws_.get_executor(), [self = shared_from_this(), code, reason] {
        if (self->closed_ || self->closing_) return;
        // The hub has forgotten this connection already.
        self->joined_ = false;
        websocket::close_reason why(code);
        why.reason = reason;
        self->closing_ = why;
        // Nothing more is sent; the frame being written stays alive until its write ends.
        if (self->writing_)
            self->queue_.resize(1);
        else
            self->queue_.clear();
        if (!self->writing_) self->start_close();
    });
}

void WsSession::start_close() {
    close_sent_ = true;
    beast::get_lowest_layer(ws_).expires_after(kCloseTimeout);
    ws_.async_close(*closing_, [self = shared_from_this()](beast::error_code) { self->drop(); });
}

void WsSession::queue(realtime::Frame frame) {
    if (closed_ || closing_) return;
    if (queue_.size() >= kMaxQueue) {
        log_event("ws_overflow", {{"user_id", std::to_string(who_.user)}});
        return drop();
    }
    queue_.push_back(std::move(frame));
    if (!writing_) do_write();
}

void WsSession::do_write() {
    writing_ = true;
    ws_.text(true);
    ws_.async_write(asio::buffer(*queue_.front()),
                    beast::bind_front_handler(&WsSession::on_write, shared_from_this()));
}

void WsSession::on_write(beast::error_code ec, std::size_t) {
    writing_ = false;
    if (ec) return fail(ec, "ws_write");
    if (closing_) {
        if (!close_sent_) start_close();
        return;
    }
    queue_.pop_front();
    if (!queue_.empty()) do_write();
}

void WsSession::fail(beast::error_code ec, const char* what) {
    if (ec != websocket::error::closed && ec != asio::error::operation_aborted && ec != asio::error::eof &&
        ec != beast::error::timeout && ec != asio::error::connection_reset && !closed_ && !closing_)
        log_event(what, {{"error", ec.message()}});
    // A read ends while our own close is under way; the close's handler finishes the job.
    if (closing_ && close_sent_ && !closed_) return;
    drop();
}

void WsSession::drop() {
    if (!closed_) {
        closed_ = true;
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }
    if (joined_) {
        joined_ = false;
        hub_.leave(who_.user, this);
    }
}

}  // namespace zelvo::net
