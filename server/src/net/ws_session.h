#pragma once

#include <deque>
#include <memory>
#include <optional>

#include "net/beast.h"
#include "realtime/hub.h"

namespace zelvo::net {

class ConnectionSlot;

/// One realtime connection: server-to-client frames only, one write in flight, a bounded
/// queue (a client that falls too far behind is disconnected instead of slowing others),
/// and pings while idle. Tied to its login session: the hub closes it (4001) when the
/// session ends or its token runs out, and (1001) when the service stops.
class WsSession : public realtime::Connection, public std::enable_shared_from_this<WsSession> {
public:
    static constexpr std::size_t kMaxQueue = 512;

    WsSession(tcp::socket&& socket, realtime::Hub& hub, realtime::Identity who,
              std::shared_ptr<ConnectionSlot> slot);

    /// Completes the upgrade of `request` and joins the hub.
    void run(bhttp::request<bhttp::string_body> request);

    void send(realtime::Frame frame) override;
    void close(std::uint16_t code, const std::string& reason) override;

private:
    void on_accept(beast::error_code ec);
    void do_read();
    void on_read(beast::error_code ec, std::size_t bytes);
    void queue(realtime::Frame frame);
    void do_write();
    void on_write(beast::error_code ec, std::size_t bytes);
    void start_close();
    void fail(beast::error_code ec, const char* what);
    void drop();

    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    std::deque<realtime::Frame> queue_;
    realtime::Hub& hub_;
    realtime::Identity who_;
    std::shared_ptr<ConnectionSlot> slot_;
    bool joined_ = false;
    bool closed_ = false;
    bool writing_ = false;
    std::optional<websocket::close_reason> closing_;  ///< a close asked for, sent after the write in flight
    bool close_sent_ = false;
};

}  // namespace zelvo::net
