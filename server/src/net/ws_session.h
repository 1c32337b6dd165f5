#pragma once

#include <deque>
#include <memory>

#include "net/beast.h"
#include "realtime/hub.h"

namespace zelvo::net {

/// One realtime connection: server-to-client frames only, one write in flight, a bounded
/// queue (a client that falls too far behind is disconnected instead of slowing others),
/// and pings while idle.
class WsSession : public realtime::Connection, public std::enable_shared_from_this<WsSession> {
public:
    static constexpr std::size_t kMaxQueue = 512;

    WsSession(tcp::socket&& socket, realtime::Hub& hub, realtime::UserId user);

    /// Completes the upgrade of `request` and joins the hub.
    void run(bhttp::request<bhttp::string_body> request);

    void send(realtime::Frame frame) override;

private:
    void on_accept(beast::error_code ec);
    void do_read();
    void on_read(beast::error_code ec, std::size_t bytes);
    void queue(realtime::Frame frame);
    void do_write();
    void on_write(beast::error_code ec, std::size_t bytes);
    void fail(beast::error_code ec, const char* what);
    void drop();

    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    std::deque<realtime::Frame> queue_;
    realtime::Hub& hub_;
    realtime::UserId user_;
    bool joined_ = false;
    bool closed_ = false;
};

}  // namespace zelvo::net
