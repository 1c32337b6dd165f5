/*
 * Drives one connection through read, answer and write. do_read reads a header, on_header chooses
 * the body limit by path and refuses bad framing, and on_read sends the request either to handle
 * or to upgrade. handle answers preflights, static files and errors on the socket's own loop; API
 * paths go to the application loop, whose answer, deferred or not, is posted back to send. A
 * refusal writes its error without keep-alive, half-closes the connection, then drains the
 * client's remaining bytes under a timer. A /ws upgrade with a valid token hands the socket and
 * any bytes already buffered to WsSession.
 */
#include "net/http_session.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "http/cors.h"
#include "log.h"
#include "net/listener.h"
#include "net/ws_session.h"

namespace zelvo::net {

namespace {
// Set before each read; when it expires the read fails with a timeout, which on_read closes
// without logging.
constexpr auto kIdleTimeout = std::chrono::seconds(30);
// How long a refused request may keep sending before the connection is cut.
constexpr auto kDrainTimeout = std::chrono::seconds(10);
// Exceeding the header limit gives 431; a target longer than 8 KiB gives 414 in on_header.
constexpr std::uint32_t kHeaderLimit = 32 * 1024;
constexpr std::size_t kTargetLimit = 8 * 1024;

std::string lower(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Header names are lowercased for case-insensitive lookup; a repeated header keeps only its last
// value. `ok` reports whether the target parsed.
http::Request to_plain(bhttp::request<bhttp::string_body>& req, bool& ok) {
    http::Request out;
    out.method = std::string(req.method_string());
    ok = http::parse_target(std::string(req.target()), out.path, out.query, &out.raw_path);
    for (const auto& field : req)
        out.headers[lower(std::string(field.name_string()))] = std::string(field.value());
    out.body = std::move(req.body());
    return out;
}

bool is_parse_error(const beast::error_code& ec) {
    // Any error in Beast's HTTP category counts here; on_read still excludes partial_message and
    // need_more, which are truncation.
    return ec.category() == bhttp::make_error_code(bhttp::error::bad_target).category();
}
}  // namespace

HttpSession::HttpSession(tcp::socket&& socket, IoLoop& own, IoLoop& app, const http::Router& router,
                         const http::StaticFiles& files, const Realtime& realtime, const ServerConfig& config,
                         std::shared_ptr<ConnectionSlot> slot)
    : stream_(std::move(socket)),
      own_(own),
      app_(app),
      router_(router),
      files_(files),
      realtime_(realtime),
      config_(config),
      slot_(std::move(slot)),
      peer_(slot_ ? slot_->address() : std::string()) {}

void HttpSession::run() {
    // Reading starts on the socket's executor; each handler holds shared_from_this, which keeps
    // the session alive between operations.
    asio::dispatch(stream_.get_executor(),
                   beast::bind_front_handler(&HttpSession::do_read, shared_from_this()));
}

void HttpSession::do_read() {
    // A fresh parser for each request, since one parser reads one message.
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    // The body's limit depends on the path: set once the header is in (on_header).
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream_.expires_after(kIdleTimeout);
    bhttp::async_read_header(stream_, buffer_, *parser_,
                             beast::bind_front_handler(&HttpSession::on_header, shared_from_this()));
}

void HttpSession::on_header(beast::error_code ec, std::size_t bytes) {
    if (ec) return on_read(ec, bytes);
    auto& req = parser_->get();
    if (req.target().size() > kTargetLimit) return refuse(414, "Слишком длинный адрес запроса");
    // Only chunked bodies are understood; any other coding would be read as something else.
    if (req.count(bhttp::field::transfer_encoding) > 0) {
        // Repeated Transfer-Encoding fields are joined, lowercased and stripped of blanks: "gzip"
        // and "Chunked" give "gzip,chunked", which is refused, while " Chunked" gives "chunked".
        std::string coding;
        for (auto it = req.find(bhttp::field::transfer_encoding);
             it != req.end() && it->name() == bhttp::field::transfer_encoding; ++it)
            coding += (coding.empty() ? "" : ",") + lower(std::string(it->value()));
        coding.erase(
            std::remove_if(coding.begin(), coding.end(), [](char c) { return c == ' ' || c == '\t'; }),
            coding.end());
        // A Transfer-Encoding together with a Content-Length is refused, so the body's length
        // never has two sources.
        if (coding != "chunked" || req.count(bhttp::field::content_length) > 0)
            return refuse(400, "Неподдерживаемый Transfer-Encoding");
    }
    // JSON operations get a small body limit, uploads their own.
    std::uint64_t limit = config_.body_limit;
    std::string path, raw;
    std::map<std::string, std::string> query;
    // The smaller of the server-wide limit and the path's own: a 25 MiB upload limit and 64 KiB
    // for a JSON path give 64 KiB. A target that does not parse keeps the server-wide limit.
    if (config_.policy.body_limit && http::parse_target(std::string(req.target()), path, query, &raw))
        limit = std::min(limit, config_.policy.body_limit(path));
    // A declared length over the limit is refused before any body byte is read.
    if (auto declared = parser_->content_length(); declared && *declared > limit)
        return refuse(413, "Слишком большой запрос");
    parser_->body_limit(limit);  // chunked bodies are counted as they arrive
    bhttp::async_read(stream_, buffer_, *parser_,
                      beast::bind_front_handler(&HttpSession::on_read, shared_from_this()));
}

std::optional<http::Response> HttpSession::answer_here(http::Request& plain, bool target_ok) const {
    // Checks run in order: bad target, /ws, preflight, API, static file, 404. A /ws request
    // reaching here is a plain request or a refused upgrade, so it answers 401.
    if (!target_ok) return http::error_response(400, "Некорректный адрес запроса");
    if (plain.path == "/ws") return http::error_response(401, "Realtime: недействительный токен (401)");
    if (auto pre = http::preflight(plain)) return std::move(*pre);
    // Any /api/ path goes to the application loop even when no route matches, so the router gives
    // its own answer.
    if (router_.matches(plain.path) || plain.path.rfind("/api/", 0) == 0) return std::nullopt;
    if (plain.method == "GET" || plain.method == "HEAD")
        if (auto file = files_.serve(plain.path, plain.raw_path, plain.header("accept-encoding")))
            return std::move(*file);
    return http::error_response(404, "Не найдено");
}

bhttp::response<bhttp::string_body> HttpSession::to_beast(const http::Request& plain, http::Response res,
                                                          unsigned version, bool keep_alive,
                                                          bool head) const {
    http::add_cors_headers(plain, res);
    bhttp::response<bhttp::string_body> out{static_cast<bhttp::status>(res.status), version};
    out.set(bhttp::field::server, "zelvo-server");
    if (!res.content_type.empty()) out.set(bhttp::field::content_type, res.content_type);
    for (const auto& [name, value] : res.headers) out.set(name, value);
    out.keep_alive(keep_alive);
    // For HEAD the body is dropped before prepare_payload sets the framing headers.
    if (!head) out.body() = std::move(res.body);
    out.prepare_payload();
    return out;
}

std::string HttpSession::log_path(const std::string& path) const {
    return config_.policy.log_path ? config_.policy.log_path(path) : path;
}

void HttpSession::refuse(int status, const std::string& message) {
    http::Request plain;
    unsigned version = 11;
    // A refusal can come before the header is complete (header_limit); the answer then has no CORS
    // headers and uses HTTP/1.1.
    if (parser_ && parser_->is_header_done()) {
        auto& req = parser_->get();
        version = req.version();
        bool ok = false;
        plain = to_plain(req, ok);
        if (!ok) plain = http::Request{};  // no CORS headers for a target that did not parse
    }
    std::string text = message;
    // Only 413 takes its text from the policy, by path.
    if (status == 413 && config_.policy.too_large_message)
        text = config_.policy.too_large_message(plain.path);
    log_event("http",
              {{"method", plain.method}, {"path", log_path(plain.path)}, {"status", std::to_string(status)}});
    response_ = std::make_shared<bhttp::response<bhttp::string_body>>(
        to_beast(plain, http::error_response(status, text), version, false, false));
    // Makes on_write half-close and drain instead of reading another request.
    drain_after_write_ = true;
    bhttp::async_write(stream_, *response_,
                       beast::bind_front_handler(&HttpSession::on_write, shared_from_this(), false));
}

void HttpSession::drain() {
    // 64 KiB of scratch space that is overwritten each time; the loop ends on any error, including
    // the drain timer set in on_write.
    scratch_.resize(64 * 1024);
    stream_.async_read_some(asio::buffer(scratch_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                if (ec) return;  // end of stream, reset or time-out: the session ends here
                                self->drain();
                            });
}

void HttpSession::on_read(beast::error_code ec, std::size_t) {
    // The client closed cleanly between requests.
    if (ec == bhttp::error::end_of_stream) return do_close();
    if (ec == bhttp::error::body_limit) return refuse(413, "Слишком большой запрос");
    if (ec == bhttp::error::header_limit) return refuse(431, "Слишком большие заголовки запроса");
    // A truncated message is not malformed: partial_message and need_more fall through and close
    // without an answer.
    if (ec && is_parse_error(ec) && ec != bhttp::error::partial_message && ec != bhttp::error::need_more)
        return refuse(400, "Некорректный запрос");
    if (ec) {
        // Routine ends (timeout, reset, EOF, abort) are not logged.
        if (ec != beast::error::timeout && ec != asio::error::operation_aborted &&
            ec != bhttp::error::partial_message && ec != asio::error::connection_reset &&
            ec != asio::error::eof)
            log_event("http_read_failed", {{"error", ec.message()}});
        return do_close();
    }
    // Takes the message out of the parser; do_read creates a new parser for the next request.
    auto req = parser_->release();
    // Upgrades are handled only when a realtime hub is set; otherwise the request is answered as
    // plain HTTP.
    if (websocket::is_upgrade(req) && realtime_.hub) return upgrade(std::move(req));
    handle(std::move(req));
}

void HttpSession::handle(bhttp::request<bhttp::string_body> req) {
    started_ = std::chrono::steady_clock::now();
    version_ = req.version();
    keep_alive_ = req.keep_alive();
    head_ = req.method() == bhttp::verb::head;
    bool ok = false;
    current_ = to_plain(req, ok);
    current_.peer = peer_;
    // Without headers, add_cors_headers sees no Origin.
    if (!ok) current_.headers.clear();  // no CORS headers for a target that did not parse
    if (auto res = answer_here(current_, ok)) return send(std::move(*res));
    answer_on_app();
}

void HttpSession::answer_on_app() {
    // Nothing is read meanwhile, so `current_` is the application loop's until the answer
    // comes back here.
    app_.post([self = shared_from_this()] {
        auto res = self->router_.handle(self->current_);
        if (!res.deferred) {
            self->own_.post([self, res = std::move(res)]() mutable { self->send(std::move(res)); });
            return;
        }
        // The answer is made elsewhere (e.g. a password hash), then finished on the
        // application loop, then sent from this one.
        auto deferred = std::move(res.deferred);
        // A deferred answer takes three hops: done elsewhere, `make` and settle run on the
        // application loop, and the result is written from the socket's loop.
        deferred([self](std::function<http::Response()> make) {
            self->app_.post([self, make = std::move(make)] {
                auto done = http::settle(make());
                self->own_.post([self, done = std::move(done)]() mutable { self->send(std::move(done)); });
            });
        });
    });
}

void HttpSession::send(http::Response res) {
    auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started_)
            .count();
    // Only the path is logged (query strings can carry tokens), with its keys masked.
    log_event("http", {{"method", current_.method},
                       {"path", log_path(current_.path)},
                       {"status", std::to_string(res.status)},
                       {"us", std::to_string(micros)}});
    // Held in a member because async_write needs the response alive until on_write.
    response_ = std::make_shared<bhttp::response<bhttp::string_body>>(
        to_beast(current_, std::move(res), version_, keep_alive_, head_));
    // Read before current_ is reset for the next request.
    bool keep_alive = response_->keep_alive();
    current_ = http::Request{};
    bhttp::async_write(stream_, *response_,
                       beast::bind_front_handler(&HttpSession::on_write, shared_from_this(), keep_alive));
}

void HttpSession::upgrade(bhttp::request<bhttp::string_body> req) {
    std::string path;
    std::map<std::string, std::string> query;
    // Upgrades to any path other than /ws are answered as plain requests.
    if (!http::parse_target(std::string(req.target()), path, query) || path != "/ws")
        return handle(std::move(req));
    auto request = std::make_shared<bhttp::request<bhttp::string_body>>(std::move(req));
    // The token comes from the query and is checked on the application loop; only the result
    // returns to this loop.
    app_.post([self = shared_from_this(), request, token = query["token"]] {
        auto who = self->realtime_.authenticate(token);
        self->own_.post([self, request, who] {
            if (!who) {
                log_event("ws_refused", {{"reason", "token"}});
                return self->handle(std::move(*request));  // answered as a plain request: 401
            }
            log_event("ws_open", {{"user_id", std::to_string(who->user)}});
            // Bytes the client sent after its request belong to the realtime session.
            std::string early = beast::buffers_to_string(self->buffer_.data());
            // The idle timer would keep the stream's state alive for its whole period.
            self->stream_.expires_never();
            // After release_socket this session has no socket work left and ends when its last
            // handler lets go; the slot travels with the socket.
            WsSession::create(self->stream_.release_socket(), self->own_, *self->realtime_.hub, *who,
                              self->slot_)
                ->run(*request, std::move(early));
        });
    });
}

void HttpSession::on_write(bool keep_alive, beast::error_code ec, std::size_t) {
    // After a failed write the connection is only half-closed; no further read is started.
    if (ec) return do_close();
    response_.reset();
    if (drain_after_write_) {
        // The answer is already written; half-closing sends FIN, then reading goes on for up to 10
        // seconds so the close does not reset the connection.
        do_close();
        stream_.expires_after(kDrainTimeout);
        return drain();
    }
    if (!keep_alive) return do_close();
    do_read();
}

// Only the sending side is shut down and the error is ignored; the socket closes when the session
// is destroyed.
void HttpSession::do_close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
}

}  // namespace zelvo::net
