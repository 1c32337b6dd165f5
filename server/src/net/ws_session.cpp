#include "net/ws_session.h"

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "log.h"
#include "net/lasting.h"
#include "net/listener.h"

namespace zelvo::net {

namespace {
// How long a closing handshake may take before the socket is simply closed.
constexpr auto kCloseTimeout = std::chrono::seconds(2);
// A quiet client is pinged after this long, and given up after twice as long.
constexpr auto kIdlePing = std::chrono::seconds(150);
// Frames gathered into one write (two parts each, well under the system's limit of
// parts); the rest follow in the next.
constexpr std::size_t kMaxBatch = 128;

using realtime::FrameReader;
constexpr std::uint8_t kText = FrameReader::kText, kClose = FrameReader::kClose, kPing = FrameReader::kPing,
                       kPong = FrameReader::kPong;

/// The length of the header of an unmasked server frame carrying `size` bytes.
constexpr std::size_t header_size(std::size_t size) { return size < 126 ? 2 : size <= 0xFFFF ? 4 : 10; }

/// Writes that header to `out`; returns its length.
std::size_t write_header(std::uint8_t* out, std::uint8_t opcode, std::size_t size) {
    out[0] = static_cast<std::uint8_t>(0x80 | opcode);
    if (size < 126) {
        out[1] = static_cast<std::uint8_t>(size);
    } else if (size <= 0xFFFF) {
        out[1] = 126;
        out[2] = static_cast<std::uint8_t>(size >> 8);
        out[3] = static_cast<std::uint8_t>(size & 0xFF);
    } else {
        out[1] = 127;
        for (int i = 0; i < 8; ++i)
            out[2 + i] = static_cast<std::uint8_t>((static_cast<std::uint64_t>(size) >> (56 - 8 * i)) & 0xFF);
    }
    return header_size(size);
}

/// The body of a close frame: the code, then a reason of at most 123 bytes.
realtime::Frame close_payload(std::uint16_t code, const std::string& reason) {
    std::string body;
    body.push_back(static_cast<char>(code >> 8));
    body.push_back(static_cast<char>(code & 0xFF));
    body += reason.substr(0, 123);
    return std::make_shared<const std::string>(std::move(body));
}
}  // namespace

/// What waits for the client to send: a shared reference to its session, in the memory
/// kept for waiting connections.
struct ReadWait {
    std::shared_ptr<WsSession> self;
    void operator()(beast::error_code ec) const;
    using allocator_type = lasting::Allocator<void>;
    [[nodiscard]] allocator_type get_allocator() const noexcept { return {}; }
};

WsSession::WsSession(tcp::socket&& socket, IoLoop& loop, realtime::Hub& hub, realtime::Identity who,
                     std::shared_ptr<ConnectionSlot> slot)
    : socket_(loop.ioc.get_executor()), loop_(loop), hub_(hub), who_(who), slot_(std::move(slot)) {
    beast::error_code ec;
    auto protocol = socket.local_endpoint(ec).protocol();
    if (ec) return;  // already gone: the handshake's write fails and ends the session
    auto handle = socket.release(ec);
    if (!ec) socket_.assign(protocol, handle, ec);
}

WsSession::~WsSession() { loop_.forget(this); }

std::shared_ptr<WsSession> WsSession::create(tcp::socket&& socket, IoLoop& loop, realtime::Hub& hub,
                                             realtime::Identity who, std::shared_ptr<ConnectionSlot> slot) {
    return std::allocate_shared<WsSession>(lasting::Allocator<WsSession>{}, std::move(socket), loop, hub, who,
                                           std::move(slot));
}

std::string WsSession::accept_key(const std::string& key) {
    static const std::string kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    std::string text = key + kGuid;
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    std::array<unsigned char, 4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1> out{};
    int n = EVP_EncodeBlock(out.data(), digest, SHA_DIGEST_LENGTH);
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n));
}

void WsSession::run(const bhttp::request<bhttp::string_body>& request, std::string early) {
    std::string key(request[bhttp::field::sec_websocket_key]);
    std::string version(request[bhttp::field::sec_websocket_version]);
    auto self = shared_from_this();
    auto answer = std::make_shared<std::string>();
    bool ok = false;
    if (version != "13") {
        *answer =
            "HTTP/1.1 426 Upgrade Required\r\nSec-WebSocket-Version: 13\r\nContent-Length: 0\r\n"
            "Connection: close\r\n\r\n";
    } else if (key.size() != 24 || key[22] != '=' || key[23] != '=') {  // Base64 of 16 bytes
        *answer = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else {
        ok = true;
        *answer =
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: " +
            accept_key(key) + "\r\nServer: zelvo-server\r\n\r\n";
    }
    beast::error_code ignored;
    socket_.non_blocking(true, ignored);
    if (ok) {
        // A client may act the moment it reads the answer (post a message, expect its
        // event): the connection is in the hub before the answer leaves. Frames delivered
        // meanwhile wait for the answer, as if the socket were full.
        joined_ = true;
        blocked_ = true;
        last_heard_ = std::chrono::steady_clock::now();
        hub_.join(who_.user, self, who_.session, who_.expires_at);
    }
    asio::async_write(
        socket_, asio::buffer(*answer),
        [self, answer, ok, early = std::move(early)](beast::error_code ec, std::size_t) {
            self->blocked_ = false;
            if (ec) return self->fail(ec, "ws_accept");
            if (!ok) return self->drop();
            if (!early.empty() &&
                !self->consume(reinterpret_cast<const std::uint8_t*>(early.data()), early.size()))
                return;
            self->loop_.keep(self.get());
            self->do_read();
            if (!self->pending_.empty()) self->schedule();
        });
    if (!ok) log_event("ws_refused", {{"reason", "handshake"}});
}

// ---- sending ----

void WsSession::send(realtime::Frame frame) { queue(std::move(frame), kText); }

void WsSession::close(std::uint16_t code, const std::string& reason) {
    asio::post(socket_.get_executor(), [self = shared_from_this(), code, reason] {
        // The hub has forgotten this connection already.
        self->joined_ = false;
        self->start_close(code, reason);
    });
}

void WsSession::queue(realtime::Frame payload, std::uint8_t opcode) {
    if (closed_ || closing_) return;
    if (pending_.size() >= kMaxQueue) {
        log_event("ws_overflow", {{"user_id", std::to_string(who_.user)}});
        return drop();
    }
    pending_.push_back({std::move(payload), opcode});
    schedule();
}

void WsSession::schedule() {
    // A blocked connection goes on when the socket takes more; a scheduled one is due anyway.
    if (scheduled_ || blocked_ || closed_) return;
    scheduled_ = true;
    loop_.flush_later(shared_from_this());
}

void WsSession::flush() {
    scheduled_ = false;
    if (closed_ || blocked_) return;
    write_now();
}

void WsSession::write_now() {
    // Frame headers of one write; the kernel has copied everything when sendmsg returns.
    thread_local std::array<std::uint8_t, kMaxBatch * 10> headers;
    thread_local std::array<iovec, 2 * kMaxBatch> parts;
    while (!pending_.empty()) {
        std::size_t count = std::min(pending_.size(), kMaxBatch), used = 0, total = 0;
        std::uint8_t* h = headers.data();
        auto add = [&](const void* data, std::size_t size) {
            parts[used++] = iovec{const_cast<void*>(data), size};  // NOLINT: sendmsg only reads
            total += size;
        };
        for (std::size_t i = 0; i < count; ++i) {
            const auto& out = pending_[i];
            std::size_t head = write_header(h, out.opcode, out.payload->size());
            std::size_t skip = i == 0 ? written_ : 0;  // what an earlier write already took
            if (skip < head) add(h + skip, head - skip);
            std::size_t from = skip > head ? skip - head : 0;
            if (from < out.payload->size()) add(out.payload->data() + from, out.payload->size() - from);
            h += head;
        }
        msghdr message{};
        message.msg_iov = parts.data();
        message.msg_iovlen = used;
        ssize_t n = ::sendmsg(socket_.native_handle(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return wait_writable();
            if (errno == EINTR) continue;
            return fail(beast::error_code(errno, asio::error::get_system_category()), "ws_write");
        }
        sent(static_cast<std::size_t>(n));
        if (closed_ || close_sent_) return;
        if (static_cast<std::size_t>(n) < total) return wait_writable();
    }
    // Everything is out: a connection at rest holds no queue (thousands of them wait).
    std::vector<Out>().swap(pending_);
}

void WsSession::sent(std::size_t n) {
    std::size_t done = 0;
    n += written_;
    for (const auto& out : pending_) {
        std::size_t size = header_size(out.payload->size()) + out.payload->size();
        if (n < size) break;
        n -= size;
        ++done;
        if (out.opcode == kClose) {
            // The client answers with its own close; if it does not, a tick ends it.
            close_sent_ = true;
            last_heard_ = std::chrono::steady_clock::now();
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
    written_ = n;
}

void WsSession::wait_writable() {
    blocked_ = true;
    socket_.async_wait(tcp::socket::wait_write, [self = shared_from_this()](beast::error_code ec) {
        self->blocked_ = false;
        if (ec) return self->fail(ec, "ws_write");
        if (!self->closed_) self->write_now();
    });
}

void WsSession::start_close(std::uint16_t code, const std::string& reason) {
    if (closed_ || closing_) return;
    // Nothing more is sent but the close; a frame partly written is finished first.
    pending_.resize(written_ > 0 ? 1 : 0);
    pending_.push_back({close_payload(code, reason), kClose});
    closing_ = true;
    schedule();
}

// ---- receiving ----

void ReadWait::operator()(beast::error_code ec) const { self->on_readable(ec); }

void WsSession::do_read() {
    // Waiting for readability holds no buffer: bytes are read into the loop's own.
    socket_.async_wait(tcp::socket::wait_read, ReadWait{shared_from_this()});
}

void WsSession::on_readable(beast::error_code ec) {
    if (ec) return fail(ec, "ws_read");
    thread_local std::array<std::uint8_t, 16384> buffer;
    for (;;) {
        beast::error_code rec;
        std::size_t n = socket_.read_some(asio::buffer(buffer), rec);
        if (rec == asio::error::would_block || rec == asio::error::try_again) break;
        if (rec) return fail(rec, "ws_read");
        if (!close_sent_) last_heard_ = std::chrono::steady_clock::now();
        pinged_ = false;
        if (!consume(buffer.data(), n)) return;
        if (n < buffer.size()) break;
    }
    if (!closed_) do_read();
}

bool WsSession::consume(const std::uint8_t* data, std::size_t size) {
    auto code = reader_.consume(data, size, [this](std::uint8_t opcode, std::string payload) {
        return on_control(opcode, std::move(payload));
    });
    if (closed_) return false;
    // A frame the protocol forbids: the close goes out, reading goes on until the answer.
    if (code) start_close(code, "");
    return true;
}

bool WsSession::on_control(std::uint8_t opcode, std::string payload) {
    if (opcode == kPing) {
        queue(std::make_shared<const std::string>(std::move(payload)), kPong);
        return !closed_;
    }
    if (opcode == kPong) return true;
    // A close: the answer to ours ends the connection; the client's own is echoed first.
    if (close_sent_) {
        drop();
        return false;
    }
    if (!closing_) {
        std::uint16_t code = payload.size() >= 2
                                 ? static_cast<std::uint16_t>((static_cast<std::uint8_t>(payload[0]) << 8) |
                                                              static_cast<std::uint8_t>(payload[1]))
                                 : std::uint16_t{1000};
        if (joined_) {
            joined_ = false;
            hub_.leave(who_.user, this);
        }
        start_close(code, "");
    }
    return true;
}

// ---- keeping alive ----

void WsSession::tick(std::chrono::steady_clock::time_point now) {
    if (closed_) return;
    if (close_sent_) {
        if (now >= last_heard_ + kCloseTimeout) drop();
        return;
    }
    if (now < last_heard_ + kIdlePing) return;
    if (pinged_) return drop();  // a ping and another quiet period: the client is gone
    queue(std::make_shared<const std::string>(), kPing);
    last_heard_ = now;
    pinged_ = true;
}

// ---- ending ----

void WsSession::fail(beast::error_code ec, const char* what) {
    if (ec != asio::error::operation_aborted && ec != asio::error::eof &&
        ec != asio::error::connection_reset && ec != asio::error::broken_pipe && !closed_ && !closing_)
        log_event(what, {{"error", ec.message()}});
    drop();
}

void WsSession::drop() {
    if (!closed_) {
        closed_ = true;
        beast::error_code ignored;
        loop_.forget(this);
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        pending_.clear();
    }
    if (joined_) {
        joined_ = false;
        hub_.leave(who_.user, this);
    }
}

}  // namespace zelvo::net
