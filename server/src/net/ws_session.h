#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/beast.h"
#include "net/loop.h"
#include "realtime/frame_reader.h"
#include "realtime/hub.h"

namespace zelvo::net {

class ConnectionSlot;
struct ReadWait;

/// One realtime connection: server-to-client text frames, a bounded queue (a client that
/// falls too far behind is disconnected instead of slowing others) and pings while idle.
/// Tied to its login session: the hub closes it (4001) when the session ends or its token
/// runs out, and (1001) when the service stops.
///
/// The protocol is spoken here rather than through a general WebSocket stream because a
/// realtime connection mostly waits, and thousands of them wait at once: while idle it
/// holds no buffer at all (it waits for readability and reads into its loop's buffer).
/// Frames are not written as they come: the loop flushes the connection once the tasks
/// queued before it are done, so the frames of events that arrived together leave in one
/// write straight from their shared payloads; only when the kernel's buffer is full does
/// the connection wait for the socket to take more.
/// Its deadlines (the next ping, the end of a closing handshake) are checked by its
/// loop's once-a-second tick; it owns no timer.
/// Everything except `close` runs on the connection's own loop thread.
class WsSession : public realtime::Connection,
                  public Batched,
                  public Ticking,
                  public std::enable_shared_from_this<WsSession> {
public:
    static constexpr std::size_t kMaxQueue = 512;
    /// Largest message a client may send (it has nothing to say; this covers pings).
    static constexpr std::size_t kMaxMessage = 4096;

    WsSession(tcp::socket&& socket, IoLoop& loop, realtime::Hub& hub, realtime::Identity who,
              std::shared_ptr<ConnectionSlot> slot);
    ~WsSession() override;
    WsSession(const WsSession&) = delete;
    WsSession& operator=(const WsSession&) = delete;

    /// A session in the memory kept for waiting connections.
    static std::shared_ptr<WsSession> create(tcp::socket&& socket, IoLoop& loop, realtime::Hub& hub,
                                             realtime::Identity who, std::shared_ptr<ConnectionSlot> slot);

    /// Answers the upgrade `request` and joins the hub; `early` holds bytes the client
    /// sent after its request.
    void run(const bhttp::request<bhttp::string_body>& request, std::string early);

    void send(realtime::Frame frame) override;
    void close(std::uint16_t code, const std::string& reason) override;
    realtime::Loop* loop() override { return &loop_; }
    /// Writes what is queued, as far as the socket takes it now.
    void flush() override;
    /// Pings a quiet client, gives up on one that stayed quiet after a ping, and ends a
    /// closing handshake the client does not finish.
    void tick(std::chrono::steady_clock::time_point now) override;

    /// The Sec-WebSocket-Accept value for a client's key.
    static std::string accept_key(const std::string& key);

private:
    friend struct ReadWait;
    struct Out {
        realtime::Frame payload;
        std::uint8_t opcode;
    };

    void queue(realtime::Frame payload, std::uint8_t opcode);
    /// Asks the loop for a flush once its queued tasks are done.
    void schedule();
    void write_now();
    /// Forgets the `n` bytes the socket took from the front of `pending_`.
    void sent(std::size_t n);
    void wait_writable();
    void do_read();
    void on_readable(beast::error_code ec);
    /// Takes bytes from the client; false when the connection is finished with.
    bool consume(const std::uint8_t* data, std::size_t size);
    bool on_control(std::uint8_t opcode, std::string payload);
    /// Sends a close frame with `code` after what is being written, then closes.
    void start_close(std::uint16_t code, const std::string& reason);
    void fail(beast::error_code ec, const char* what);
    void drop();

    /// Bound to its loop's own executor type: no type-erased executor in each wait.
    asio::basic_stream_socket<tcp, asio::io_context::executor_type> socket_;
    IoLoop& loop_;
    realtime::Hub& hub_;
    realtime::Identity who_;
    std::shared_ptr<ConnectionSlot> slot_;

    std::vector<Out> pending_;  ///< not yet written in full, oldest first
    std::size_t written_ = 0;   ///< bytes of the oldest (header and payload) already written

    realtime::FrameReader reader_{kMaxMessage};
    /// When the client was last heard from; once the close frame is out, when it left.
    std::chrono::steady_clock::time_point last_heard_;

    bool joined_ = false;
    bool scheduled_ = false;  ///< the loop will flush this connection
    bool blocked_ = false;    ///< waiting for the socket to take more
    bool closing_ = false;    ///< a close frame is queued or sent: nothing more is sent
    bool close_sent_ = false;
    bool pinged_ = false;  ///< a ping went out since the client was last heard
    bool closed_ = false;
};

}  // namespace zelvo::net
