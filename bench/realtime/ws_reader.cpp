// The fan-out benchmark's receiving side (zelvo-ws-reader): many WebSocket clients in one
// thread around one epoll, so that the instrument costs a small part of what the servers it
// measures cost. Each socket does its own upgrade as the interface's client does (the token
// in the query string), reads the servers' unmasked frames, puts fragmented messages back
// together, answers pings with masked pongs, and finds a benchmark message's phase and
// sequence number by byte search (no JSON parse). A receipt is the kernel's stamp of when
// the read's last bytes reached the socket (SO_TIMESTAMPNS), so how late this program gets
// to read does not count as the server's; it is given on CLOCK_MONOTONIC, the clock Node's
// process.hrtime() reads, so the posting process and this one compare times directly.
//
// usage: zelvo-ws-reader [PAUSE_US]   a rest after each batch of events, so that one wake-up
//                                     reads more deliveries (default 0)
//
// Commands, one a line on stdin; each is answered with one JSON line on stdout carrying
// {"reply":ID,...} ({"reply":ID,"error":"…"} when it failed):
//   ID connect AUDIENCE PORT COUNT TOKEN…   COUNT sockets, socket i signing in with
//                                           TOKEN[i % tokens] (already URL-encoded)
//   ID arm AUDIENCE PHASE MESSAGES          counts "bench-PHASE-<seq>" from now on
//   ID end AUDIENCE                         stops counting; answers delivered, duplicated,
//                                           stray, failures, and receipts: base64 of one
//                                           little-endian double per socket × message
//                                           (ms on CLOCK_MONOTONIC, 0 where none arrived)
//   ID close AUDIENCE                       a normal close (1000) of every socket
// Unasked, once every socket of the audience has every message of the armed phase:
//   {"type":"complete","audience":AUDIENCE,"phase":PHASE}
// The program ends when stdin does.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/epoll.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kMark = "\"content\":\"bench-";
constexpr std::string_view kOp = "\"op\":\"message.create\"";
constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr size_t kHandshakesAtOnce = 200;  // a listen backlog is not made for thousands
constexpr size_t kHeadLimit = 16 * 1024;
constexpr uint64_t kFrameLimit = 64u << 20;
constexpr double kCloseWaitMs = 1000;

/** The real-time clock minus the monotonic one, to turn the kernel's stamps into the latter. */
int64_t clock_offset_ns() {
    timespec real{};
    timespec mono{};
    clock_gettime(CLOCK_REALTIME, &real);
    clock_gettime(CLOCK_MONOTONIC, &mono);
    return (int64_t{real.tv_sec} - mono.tv_sec) * 1'000'000'000 + (real.tv_nsec - mono.tv_nsec);
}

double now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

std::string base64(const unsigned char* data, size_t size) {
    std::string out((size + 2) / 3 * 4 + 1, '\0');  // with the terminating zero it writes
    out.resize(static_cast<size_t>(
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size))));
    return out;
}

void random_bytes(unsigned char* out, size_t size) {
    while (size > 0) {
        ssize_t n = getrandom(out, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) std::abort();
        out += n;
        size -= static_cast<size_t>(n);
    }
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

/** Writes all of `text` to stdout, a pipe the benchmark reads. */
void say(const std::string& text) {
    const char* at = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = write(STDOUT_FILENO, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) std::exit(1);  // nobody reads our answers any more
        at += n;
        left -= static_cast<size_t>(n);
    }
}

/** Reads the decimal number at `at`; -1 when there is none (or it is absurdly long). */
int64_t number(const char*& at, const char* end) {
    int64_t value = 0;
    const char* start = at;
    while (at < end && *at >= '0' && *at <= '9' && at - start < 15) value = value * 10 + (*at++ - '0');
    return at == start ? -1 : value;
}

struct Phase {
    int64_t id = 0;
    size_t messages = 0;
    size_t expected = 0;
    size_t delivered = 0;
    size_t duplicated = 0;
    size_t stray = 0;
    std::vector<double> receipts;  // socket index × messages + seq
};

struct Audience;

struct Socket {
    enum class State { waiting, connecting, upgrading, open, closing, closed };
    Audience* audience = nullptr;
    size_t index = 0;
    int fd = -1;
    State state = State::waiting;
    bool shut_when_written = false;
    std::string head;             // the upgrade answer so far
    std::string expected_accept;  // Sec-WebSocket-Accept the server must answer
    std::string request;          // the upgrade request, sent once connected
    std::string out;              // bytes the kernel did not take yet
    std::vector<char> pending;    // the start of a frame cut by the end of a read
    std::vector<char> message;    // a fragmented message so far
    int message_opcode = -1;      // its opcode; -1: none in progress
    double close_by = 0;
};

struct Audience {
    int64_t id = 0;
    int port = 0;
    std::vector<std::unique_ptr<Socket>> sockets;
    std::optional<Phase> phase;
    std::vector<std::string> failures;
    bool closing = false;
    int64_t connect_reply = -1;  // the connect command waiting for its sockets
    size_t started = 0;          // sockets whose connection has begun
    size_t upgraded = 0;
    int64_t close_reply = -1;
};

class Reader {
public:
    explicit Reader(long pause_us)
        : epoll_(epoll_create1(EPOLL_CLOEXEC)), buffer_(256 * 1024), pause_us_(pause_us) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.ptr = nullptr;  // stdin
        epoll_ctl(epoll_, EPOLL_CTL_ADD, STDIN_FILENO, &ev);
    }

    int run() {
        std::array<epoll_event, 256> events{};
        while (!input_done_) {
            int n = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), wait_ms());
            if (n < 0 && errno != EINTR) return 1;
            real_minus_monotonic_ns_ = clock_offset_ns();
            for (int i = 0; i < n; i++) {
                auto* socket = static_cast<Socket*>(events[i].data.ptr);
                if (socket == nullptr)
                    read_commands();
                else
                    on_event(*socket, events[i].events);
            }
            expire_closes();
            graveyard_.clear();  // audiences closed in this batch: no event refers to them now
            // What arrives meanwhile is read in one go, still stamped by the kernel as it
            // arrives: far fewer wake-ups for the same deliveries.
            if (n > 0 && pause_us_ > 0) {
                timespec pause{0, pause_us_ * 1000};
                nanosleep(&pause, nullptr);
            }
        }
        return 0;
    }

private:
    int epoll_;
    std::vector<char> buffer_;  // every socket reads here; a cut frame is copied out
    long pause_us_;             // a rest after each batch of events
    int64_t real_minus_monotonic_ns_ = 0;
    std::string commands_;
    bool input_done_ = false;
    std::map<int64_t, std::unique_ptr<Audience>> audiences_;
    std::vector<std::unique_ptr<Audience>> graveyard_;

    int wait_ms() const {
        for (const auto& [id, audience] : audiences_)
            if (audience->closing) return 100;
        return -1;
    }

    // ---- commands ----

    void read_commands() {
        char chunk[64 * 1024];
        ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (n <= 0) {
            input_done_ = true;
            return;
        }
        commands_.append(chunk, static_cast<size_t>(n));
        size_t nl;
        while ((nl = commands_.find('\n')) != std::string::npos) {
            std::string line = commands_.substr(0, nl);
            commands_.erase(0, nl + 1);
            command(line);
        }
    }

    void command(const std::string& line) {
        std::istringstream in(line);
        int64_t id = -1;
        std::string verb;
        int64_t audience_id = -1;
        in >> id >> verb >> audience_id;
        if (!in) return reply_error(id, "a command needs an id, a verb and an audience");
        if (verb == "connect") {
            int port = 0;
            size_t count = 0;
            std::vector<std::string> tokens;
            in >> port >> count;
            for (std::string token; in >> token;) tokens.push_back(token);
            if (port <= 0 || port > 65535 || tokens.empty() || audiences_.count(audience_id))
                return reply_error(id, "connect needs a new audience, a port, a count and tokens");
            connect(id, audience_id, port, count, tokens);
            return;
        }
        auto found = audiences_.find(audience_id);
        if (found == audiences_.end()) return reply_error(id, "no such audience");
        Audience& audience = *found->second;
        if (verb == "arm") {
            Phase phase;
            in >> phase.id >> phase.messages;
            if (!in) return reply_error(id, "arm needs a phase and a number of messages");
            phase.expected = audience.sockets.size() * phase.messages;
            phase.receipts.assign(phase.expected, 0.0);
            audience.phase = std::move(phase);
            reply(id, "");
            if (audience.phase->expected == 0) complete(audience);
        } else if (verb == "end") {
            end(id, audience);
        } else if (verb == "close") {
            close_all(id, audience);
        } else {
            reply_error(id, "unknown command " + verb);
        }
    }

    static void reply(int64_t id, const std::string& fields) {
        say("{\"reply\":" + std::to_string(id) + fields + "}\n");
    }

    static void reply_error(int64_t id, const std::string& error) {
        reply(id, ",\"error\":" + json_string(error));
    }

    static void complete(const Audience& audience) {
        say("{\"type\":\"complete\",\"audience\":" + std::to_string(audience.id) +
            ",\"phase\":" + std::to_string(audience.phase->id) + "}\n");
    }

    void end(int64_t id, Audience& audience) {
        if (!audience.phase) return reply_error(id, "no phase armed");
        const Phase& phase = *audience.phase;
        std::string fields = ",\"delivered\":" + std::to_string(phase.delivered) +
                             ",\"duplicated\":" + std::to_string(phase.duplicated) +
                             ",\"stray\":" + std::to_string(phase.stray) + ",\"failures\":[";
        for (size_t i = 0; i < audience.failures.size(); i++)
            fields += (i ? "," : "") + json_string(audience.failures[i]);
        static_assert(sizeof(double) == 8);
        fields += "],\"receipts\":\"" +
                  base64(reinterpret_cast<const unsigned char*>(phase.receipts.data()),
                         phase.receipts.size() * sizeof(double)) +
                  "\"";
        audience.failures.clear();
        audience.phase.reset();
        reply(id, fields);
    }

    // ---- connecting ----

    void connect(int64_t id, int64_t audience_id, int port, size_t count,
                 const std::vector<std::string>& tokens) {
        auto owned = std::make_unique<Audience>();
        Audience& audience = *owned;
        audiences_[audience_id] = std::move(owned);
        audience.id = audience_id;
        audience.port = port;
        audience.connect_reply = id;
        for (size_t i = 0; i < count; i++) {
            auto socket = std::make_unique<Socket>();
            socket->audience = &audience;
            socket->index = i;
            std::array<unsigned char, 16> nonce{};
            random_bytes(nonce.data(), nonce.size());
            std::string key = base64(nonce.data(), nonce.size());
            std::string keyed = key + std::string(kGuid);
            std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
            SHA1(reinterpret_cast<const unsigned char*>(keyed.data()), keyed.size(), digest.data());
            socket->expected_accept = base64(digest.data(), digest.size());
            socket->request = "GET /ws?token=" + tokens[i % tokens.size()] +
                              " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                              "\r\nSec-WebSocket-Version: 13\r\n\r\n";
            audience.sockets.push_back(std::move(socket));
        }
        start_connections(audience);
        connect_settled(audience);
    }

    /** Begins connections until kHandshakesAtOnce are under way. */
    void start_connections(Audience& audience) {
        while (audience.connect_reply >= 0 && audience.started < audience.sockets.size() &&
               audience.started - audience.upgraded < kHandshakesAtOnce) {
            Socket& socket = *audience.sockets[audience.started++];
            socket.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
            if (socket.fd < 0) return fail(socket, std::string("socket: ") + std::strerror(errno));
            int one = 1;
            setsockopt(socket.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            setsockopt(socket.fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(audience.port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socket.state = Socket::State::connecting;
            epoll_event ev{};
            // Edge-triggered: a socket is read until a short read (all there was), and epoll
            // reports it again only when more arrives; level-triggered, epoll polls every
            // socket it returned once more, which cost about as much as the reads themselves.
            // EPOLLOUT fires once connected, then only when a full send buffer drains.
            ev.events = EPOLLIN | EPOLLOUT | EPOLLET;
            ev.data.ptr = &socket;
            epoll_ctl(epoll_, EPOLL_CTL_ADD, socket.fd, &ev);
            if (::connect(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 &&
                errno != EINPROGRESS)
                return fail(socket, std::string("connect: ") + std::strerror(errno));
        }
    }

    /** Answers the connect command once every socket is open (or one failed). */
    void connect_settled(Audience& audience) {
        if (audience.connect_reply < 0) return;
        if (!audience.failures.empty()) {
            reply_error(audience.connect_reply, audience.failures.back());
            audience.connect_reply = -1;
        } else if (audience.upgraded == audience.sockets.size()) {
            reply(audience.connect_reply, "");
            audience.connect_reply = -1;
        }
    }

    void on_connected(Socket& socket) {
        int error = 0;
        socklen_t size = sizeof error;
        getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error != 0) return fail(socket, std::string("connect: ") + std::strerror(error));
        socket.state = Socket::State::upgrading;
        send_bytes(socket, socket.request);
        socket.request = std::string();
    }

    /** The server's upgrade answer; frames that follow it in the same read go on. */
    void on_upgrade_bytes(Socket& socket, const char* data, size_t size, double& now) {
        size_t old = socket.head.size();
        socket.head.append(data, size);
        size_t end = socket.head.find("\r\n\r\n");
        if (end == std::string::npos) {
            if (socket.head.size() > kHeadLimit) fail(socket, "an upgrade answer without end");
            return;
        }
        std::string head = socket.head.substr(0, end);
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string accept;
        size_t at = lower.find("\r\nsec-websocket-accept:");
        if (at != std::string::npos) {
            at += 23;
            while (at < head.size() && (head[at] == ' ' || head[at] == '\t')) at++;
            size_t stop = head.find("\r\n", at);
            accept = head.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
            while (!accept.empty() && (accept.back() == ' ' || accept.back() == '\t')) accept.pop_back();
        }
        if (head.rfind("HTTP/1.1 101 ", 0) != 0 || accept != socket.expected_accept)
            return fail(socket, "upgrade refused: " + head.substr(0, head.find("\r\n")));
        size_t consumed = end + 4 - old;
        socket.head = std::string();
        socket.state = Socket::State::open;
        Audience& audience = *socket.audience;
        audience.upgraded++;
        start_connections(audience);
        connect_settled(audience);
        if (consumed < size) on_frame_bytes(socket, data + consumed, size - consumed, now);
    }

    // ---- reading ----

    /**
     * When the kernel took in the last bytes of a read (SO_TIMESTAMPNS, on the real-time
     * clock), as ms on the monotonic clock: how late this program reads does not count.
     * Without the stamp, now.
     */
    double arrival_ms(msghdr& header) const {
        for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
            timespec ts{};
            std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
            int64_t real_ns = int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
            return static_cast<double>(real_ns - real_minus_monotonic_ns_) / 1e6;
        }
        return now_ms();
    }

    void on_event(Socket& socket, uint32_t events) {
        if (socket.fd < 0) return;  // closed earlier in this batch
        if (socket.state == Socket::State::connecting) {
            if (events & (EPOLLOUT | EPOLLERR | EPOLLHUP)) on_connected(socket);
            return;
        }
        if ((events & EPOLLOUT) && socket.fd >= 0) flush(socket);
        if ((events & (EPOLLIN | EPOLLERR | EPOLLHUP)) && socket.fd >= 0) read_socket(socket);
    }

    void read_socket(Socket& socket) {
        for (;;) {
            iovec io{buffer_.data(), buffer_.size()};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
            msghdr header{};
            header.msg_iov = &io;
            header.msg_iovlen = 1;
            header.msg_control = control;
            header.msg_controllen = sizeof control;
            ssize_t n = recvmsg(socket.fd, &header, 0);
            if (n > 0) {
                double now = arrival_ms(header);
                auto size = static_cast<size_t>(n);
                if (socket.state == Socket::State::upgrading)
                    on_upgrade_bytes(socket, buffer_.data(), size, now);
                else
                    on_frame_bytes(socket, buffer_.data(), size, now);
                if (socket.fd < 0 || size < buffer_.size()) return;
                continue;
            }
            if (n == 0) {
                if (socket.state == Socket::State::closing)
                    finish_close(socket);
                else
                    fail(socket,
                         socket.state == Socket::State::upgrading ? "closed before the upgrade" : "closed");
                return;
            }
            if (errno == EINTR) continue;
            if (errno != EAGAIN) fail(socket, std::strerror(errno));
            return;
        }
    }

    void on_frame_bytes(Socket& socket, const char* data, size_t size, double& now) {
        if (!socket.pending.empty()) {
            socket.pending.insert(socket.pending.end(), data, data + size);
            std::vector<char> bytes;
            bytes.swap(socket.pending);
            size_t used = frames(socket, bytes.data(), bytes.size(), now);
            if (socket.fd >= 0 && used < bytes.size())
                socket.pending.assign(bytes.begin() + used, bytes.end());
            return;
        }
        size_t used = frames(socket, data, size, now);
        if (socket.fd >= 0 && used < size) socket.pending.assign(data + used, data + size);
    }

    /** Handles the whole frames in `data`; returns how many bytes they took. */
    size_t frames(Socket& socket, const char* data, size_t size, double& now) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        size_t at = 0;
        while (size - at >= 2 && socket.fd >= 0) {
            unsigned b0 = bytes[at];
            unsigned b1 = bytes[at + 1];
            uint64_t length = b1 & 0x7f;
            size_t header = 2;
            if (length == 126) {
                if (size - at < 4) break;
                length = uint64_t{bytes[at + 2]} << 8 | bytes[at + 3];
                header = 4;
            } else if (length == 127) {
                if (size - at < 10) break;
                length = 0;
                for (size_t i = 0; i < 8; i++) length = length << 8 | bytes[at + 2 + i];
                header = 10;
            }
            const char* wrong = (b1 & 0x80)            ? "a server frame with a mask"
                                : (b0 & 0x70)          ? "a frame with reserved bits"
                                : length > kFrameLimit ? "a frame too long"
                                                       : nullptr;
            if (wrong != nullptr) {
                fail(socket, wrong);
                return at;
            }
            if (size - at - header < length) break;
            const char* payload = data + at + header;
            at += header + static_cast<size_t>(length);
            frame(socket, (b0 & 0x80) != 0, static_cast<int>(b0 & 0x0f), payload, static_cast<size_t>(length),
                  now);
        }
        return at;
    }

    void frame(Socket& socket, bool fin, int opcode, const char* payload, size_t size, double& now) {
        if (opcode >= 0x8) {
            if (!fin || size > 125) return fail(socket, "a control frame fragmented or too long");
            if (opcode == 0x9) return send_frame(socket, 0xa, payload, size);
            if (opcode == 0xa) return;
            if (opcode != 0x8) return fail(socket, "an unknown control frame");
            if (socket.state == Socket::State::closing) return;  // the answer to ours; EOF follows
            unsigned code = size >= 2 ? (unsigned{static_cast<unsigned char>(payload[0])} << 8 |
                                         static_cast<unsigned char>(payload[1]))
                                      : 1005;
            return fail(socket, "closed by the server (" + std::to_string(code) + ")");
        }
        if (opcode == 0x0) {
            if (socket.message_opcode < 0) return fail(socket, "a continuation of no message");
            socket.message.insert(socket.message.end(), payload, payload + size);
            if (socket.message.size() > kFrameLimit) return fail(socket, "a message too long");
            if (!fin) return;
            if (socket.message_opcode == 0x1)
                message(socket, socket.message.data(), socket.message.size(), now);
            socket.message_opcode = -1;
            socket.message = std::vector<char>();
            return;
        }
        if (opcode > 0x2) return fail(socket, "an unknown data frame");
        if (socket.message_opcode >= 0) return fail(socket, "a new message inside a fragmented one");
        if (!fin) {
            socket.message_opcode = opcode;
            socket.message.assign(payload, payload + size);
            return;
        }
        if (opcode == 0x1) message(socket, payload, size, now);
    }

    /** A whole text message: counted when it is one of the armed phase's. */
    static void message(Socket& socket, const char* text, size_t size, double& now) {
        Audience& audience = *socket.audience;
        if (!audience.phase) return;
        const auto* mark = static_cast<const char*>(memmem(text, size, kMark.data(), kMark.size()));
        if (mark == nullptr || memmem(text, size, kOp.data(), kOp.size()) == nullptr) return;
        const char* at = mark + kMark.size();
        const char* end = text + size;
        int64_t id = number(at, end);
        if (at == end || *at != '-') return;
        at++;
        int64_t seq = number(at, end);
        if (at == end || *at != '"' || id < 0 || seq < 0) return;
        Phase& phase = *audience.phase;
        if (id != phase.id || static_cast<uint64_t>(seq) >= phase.messages) {
            phase.stray++;
            return;
        }
        if (now == 0) now = now_ms();
        double& slot = phase.receipts[socket.index * phase.messages + static_cast<size_t>(seq)];
        if (slot != 0) {
            phase.duplicated++;
            return;
        }
        slot = now;
        if (++phase.delivered == phase.expected) complete(audience);
    }

    // ---- writing ----

    /** A masked client frame (a pong, or the closing frame). */
    void send_frame(Socket& socket, int opcode, const char* payload, size_t size) {
        std::string frame(6 + size, '\0');
        frame[0] = static_cast<char>(0x80 | opcode);
        frame[1] = static_cast<char>(0x80 | size);
        random_bytes(reinterpret_cast<unsigned char*>(frame.data() + 2), 4);
        for (size_t i = 0; i < size; i++) frame[6 + i] = static_cast<char>(payload[i] ^ frame[2 + (i & 3)]);
        send_bytes(socket, frame);
    }

    void send_bytes(Socket& socket, const std::string& bytes) {
        socket.out += bytes;
        flush(socket);
    }

    void flush(Socket& socket) {
        while (!socket.out.empty()) {
            ssize_t n = send(socket.fd, socket.out.data(), socket.out.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) break;
            if (n < 0) return fail(socket, std::strerror(errno));
            socket.out.erase(0, static_cast<size_t>(n));
        }
        if (socket.out.empty() && socket.shut_when_written) {
            shutdown(socket.fd, SHUT_WR);
            socket.shut_when_written = false;
        }
    }

    // ---- closing ----

    void close_all(int64_t id, Audience& audience) {
        audience.closing = true;
        audience.close_reply = id;
        audience.connect_reply = -1;
        double by = now_ms() + kCloseWaitMs;
        for (auto& owned : audience.sockets) {
            Socket& socket = *owned;
            if (socket.fd < 0) {
                if (socket.state == Socket::State::waiting) socket.state = Socket::State::closed;
                continue;
            }
            if (socket.state != Socket::State::open) {
                finish_close(socket);
                continue;
            }
            socket.state = Socket::State::closing;
            socket.close_by = by;
            socket.shut_when_written = true;
            const char normal[] = {0x03, static_cast<char>(0xe8)};  // 1000
            send_frame(socket, 0x8, normal, sizeof normal);
        }
        close_settled(audience);
    }

    void expire_closes() {
        double now = 0;
        std::vector<Socket*> due;
        for (auto& [id, audience] : audiences_) {
            if (!audience->closing) continue;
            if (now == 0) now = now_ms();
            for (auto& socket : audience->sockets)
                if (socket->fd >= 0 && socket->close_by <= now) due.push_back(socket.get());
        }
        // Closed after the walk: closing an audience's last socket takes the audience out
        // of the map (into the graveyard, where its sockets live until the batch ends).
        for (Socket* socket : due) finish_close(*socket);
    }

    void finish_close(Socket& socket) {
        if (socket.fd >= 0) {
            epoll_ctl(epoll_, EPOLL_CTL_DEL, socket.fd, nullptr);
            ::close(socket.fd);
            socket.fd = -1;
        }
        socket.state = Socket::State::closed;
        Audience& audience = *socket.audience;
        if (audience.closing) close_settled(audience);
    }

    void close_settled(Audience& audience) {
        size_t closed = 0;
        for (auto& socket : audience.sockets) closed += socket->fd < 0;
        if (audience.close_reply < 0 || closed < audience.sockets.size()) return;
        reply(audience.close_reply, "");
        audience.close_reply = -1;
        auto found = audiences_.find(audience.id);
        graveyard_.push_back(std::move(found->second));
        audiences_.erase(found);
    }

    /** Ends a socket; what went wrong counts as a failure unless the audience is closing. */
    void fail(Socket& socket, const std::string& reason) {
        Audience& audience = *socket.audience;
        bool before_upgrade = socket.state != Socket::State::open && socket.state != Socket::State::closing;
        if (!audience.closing)
            audience.failures.push_back("socket " + std::to_string(socket.index) + ": " + reason);
        finish_close(socket);
        if (before_upgrade && !audience.closing) connect_settled(audience);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Thousands of sockets: take every descriptor the hard limit allows.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    long pause_us = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    return Reader(std::clamp(pause_us, 0L, 999'999L)).run();
}
