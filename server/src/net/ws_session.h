#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/beast.h"
#include "realtime/frame_reader.h"
#include "realtime/hub.h"

namespace zelvo::net {

class ConnectionSlot;

/// One realtime connection: server-to-client text frames, a bounded queue (a client that
/// falls too far behind is disconnected instead of slowing others) and pings while idle.
/// Tied to its login session: the hub closes it (4001) when the session ends or its token
/// runs out, and (1001) when the service stops.
///
/// The protocol is spoken here rather than through a general WebSocket stream because a
/// realtime connection mostly waits, and thousands of them wait at once: while idle it
/// holds no buffer at all (it waits for readability and reads into its loop's buffer),
/// and what queues up while a write is under way leaves in the next single write.
/// Everything except `close` runs on the connection's own loop thread.
class WsSession : public realtime::Connection, public std::enable_shared_from_this<WsSession> {
public:
    static constexpr std::size_t kMaxQueue = 512;
    /// Largest message a client may send (it has nothing to say; this covers pings).
    static constexpr std::size_t kMaxMessage = 4096;

    WsSession(tcp::socket&& socket, realtime::Loop* loop, realtime::Hub& hub, realtime::Identity who,
              std::shared_ptr<ConnectionSlot> slot);

    /// Answers the upgrade `request` and joins the hub; `early` holds bytes the client
    /// sent after its request.
    void run(const bhttp::request<bhttp::string_body>& request, std::string early);

    void send(realtime::Frame frame) override;
    void close(std::uint16_t code, const std::string& reason) override;
    realtime::Loop* loop() override { return loop_; }

    /// The Sec-WebSocket-Accept value for a client's key.
    static std::string accept_key(const std::string& key);

private:
    struct Out {
        realtime::Frame payload;
        std::uint8_t opcode;
    };

    void queue(realtime::Frame payload, std::uint8_t opcode);
    void do_write();
    void on_write(beast::error_code ec);
    void do_read();
    void on_readable(beast::error_code ec);
    /// Takes bytes from the client; false when the connection is finished with.
    bool consume(const std::uint8_t* data, std::size_t size);
    bool on_control(std::uint8_t opcode, std::string payload);
    /// Sends a close frame with `code` after what is being written, then closes.
    void start_close(std::uint16_t code, const std::string& reason);
    void arm_timer();
    void on_timer(beast::error_code ec);
    void fail(beast::error_code ec, const char* what);
    void drop();

    tcp::socket socket_;
    asio::steady_timer timer_;
    realtime::Loop* loop_;
    realtime::Hub& hub_;
    realtime::Identity who_;
    std::shared_ptr<ConnectionSlot> slot_;

    std::vector<Out> pending_;   ///< waiting for the next write
    std::vector<Out> inflight_;  ///< in the write under way
    std::string headers_;        ///< frame headers of the write under way
    std::vector<asio::const_buffer> buffers_;

    realtime::FrameReader reader_{kMaxMessage};
    std::chrono::steady_clock::time_point last_heard_;

    bool joined_ = false;
    bool writing_ = false;
    bool closing_ = false;  ///< a close frame is queued or sent: nothing more is sent
    bool close_sent_ = false;
    bool pinged_ = false;  ///< a ping went out since the client was last heard
    bool closed_ = false;
};

}  // namespace zelvo::net
