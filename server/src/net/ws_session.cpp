#include "net/ws_session.h"

#include "net/log.h"

namespace zelvo::net {

WsSession::WsSession(tcp::socket&& socket, realtime::Hub& hub, realtime::UserId user)
    : ws_(std::move(socket)), hub_(hub), user_(user) {}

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
    hub_.join(user_, shared_from_this());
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

void WsSession::queue(realtime::Frame frame) {
    if (closed_) return;
    if (queue_.size() >= kMaxQueue) {
        log_event("ws_overflow", {{"user_id", std::to_string(user_)}});
        return drop();
    }
    queue_.push_back(std::move(frame));
    if (queue_.size() == 1) do_write();
}

void WsSession::do_write() {
    ws_.text(true);
    ws_.async_write(asio::buffer(*queue_.front()),
                    beast::bind_front_handler(&WsSession::on_write, shared_from_this()));
}

void WsSession::on_write(beast::error_code ec, std::size_t) {
    if (ec) return fail(ec, "ws_write");
    queue_.pop_front();
    if (!queue_.empty()) do_write();
}

void WsSession::fail(beast::error_code ec, const char* what) {
    if (ec != websocket::error::closed && ec != asio::error::operation_aborted && ec != asio::error::eof &&
        ec != beast::error::timeout && ec != asio::error::connection_reset && !closed_)
        log_event(what, {{"error", ec.message()}});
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
        hub_.leave(user_, this);
    }
}

}  // namespace zelvo::net
