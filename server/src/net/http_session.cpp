#include "net/http_session.h"

#include <chrono>

#include "handlers/routes.h"
#include "http/cors.h"
#include "net/log.h"
#include "net/ws_session.h"

namespace zelvo::net {

namespace {
constexpr auto kIdleTimeout = std::chrono::seconds(30);
// How long a refused upload may keep sending before the connection is cut.
constexpr auto kDrainTimeout = std::chrono::seconds(10);

http::Request to_plain(bhttp::request<bhttp::string_body>& req, bool& ok) {
    http::Request out;
    out.method = std::string(req.method_string());
    ok = http::parse_target(std::string(req.target()), out.path, out.query, &out.raw_path);
    for (const auto& field : req) {
        std::string name(field.name_string());
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out.headers[name] = std::string(field.value());
    }
    out.body = std::move(req.body());
    return out;
}
}  // namespace

HttpSession::HttpSession(tcp::socket&& socket, const http::Router& router, const http::StaticFiles& files,
                         const Realtime& realtime, std::uint64_t body_limit)
    : stream_(std::move(socket)),
      router_(router),
      files_(files),
      realtime_(realtime),
      body_limit_(body_limit) {}

void HttpSession::run() {
    asio::dispatch(stream_.get_executor(),
                   beast::bind_front_handler(&HttpSession::do_read, shared_from_this()));
}

void HttpSession::do_read() {
    parser_.emplace();
    parser_->body_limit(body_limit_);
    stream_.expires_after(kIdleTimeout);
    bhttp::async_read(stream_, buffer_, *parser_,
                      beast::bind_front_handler(&HttpSession::on_read, shared_from_this()));
}

bhttp::response<bhttp::string_body> HttpSession::answer(bhttp::request<bhttp::string_body>& req) const {
    bool ok = false;
    http::Request plain = to_plain(req, ok);
    http::Response res;
    if (!ok) {
        res = http::error_response(400, "Некорректный адрес запроса");
    } else if (plain.path == "/ws") {
        res = http::error_response(401, "Realtime: недействительный токен (401)");
    } else if (auto pre = http::preflight(plain)) {
        res = std::move(*pre);
    } else if (router_.matches(plain.path) || plain.path.rfind("/api/", 0) == 0) {
        res = router_.handle(plain);
    } else if (auto file = (plain.method == "GET" || plain.method == "HEAD") ? files_.serve(plain.path)
                                                                             : std::nullopt) {
        res = std::move(*file);
    } else {
        res = http::error_response(404, "Не найдено");
    }

    if (!ok) plain.headers.clear();  // no CORS headers for a target that did not parse
    return to_beast(plain, std::move(res), req.version(), req.keep_alive(),
                    req.method() == bhttp::verb::head);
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
    if (!head) out.body() = std::move(res.body);
    out.prepare_payload();
    return out;
}

void HttpSession::refuse_too_large() {
    auto& req = parser_->get();
    bool ok = false;
    http::Request plain = to_plain(req, ok);
    if (!ok) plain.headers.clear();
    auto res = http::error_response(
        413, ok && plain.path == "/api/v1/uploads"
                 ? handlers::upload_too_large_message(static_cast<std::int64_t>(body_limit_))
                 : std::string("Слишком большой запрос"));
    log_event("http", {{"method", plain.method}, {"path", plain.path}, {"status", "413"}});
    response_ = std::make_shared<bhttp::response<bhttp::string_body>>(
        to_beast(plain, std::move(res), req.version(), false, false));
    drain_after_write_ = true;
    bhttp::async_write(stream_, *response_,
                       beast::bind_front_handler(&HttpSession::on_write, shared_from_this(), false));
}

void HttpSession::drain() {
    scratch_.resize(64 * 1024);
    stream_.async_read_some(asio::buffer(scratch_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                if (ec) return;  // end of stream, reset or time-out: the session ends here
                                self->drain();
                            });
}

void HttpSession::on_read(beast::error_code ec, std::size_t) {
    if (ec == bhttp::error::end_of_stream) return do_close();
    if (ec == bhttp::error::body_limit) return refuse_too_large();
    if (ec) {
        if (ec != beast::error::timeout && ec != asio::error::operation_aborted)
            log_event("http_read_failed", {{"error", ec.message()}});
        return do_close();
    }
    auto req = parser_->release();
    if (websocket::is_upgrade(req) && upgrade(req)) return;
    auto started = std::chrono::steady_clock::now();
    response_ = std::make_shared<bhttp::response<bhttp::string_body>>(answer(req));
    auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
            .count();
    // Only the path is logged: query strings can carry tokens.
    std::string target(req.target());
    log_event("http", {{"method", std::string(req.method_string())},
                       {"path", target.substr(0, target.find('?'))},
                       {"status", std::to_string(response_->result_int())},
                       {"us", std::to_string(micros)}});
    bool keep_alive = response_->keep_alive();
    bhttp::async_write(stream_, *response_,
                       beast::bind_front_handler(&HttpSession::on_write, shared_from_this(), keep_alive));
}

bool HttpSession::upgrade(bhttp::request<bhttp::string_body>& req) {
    std::string path;
    std::map<std::string, std::string> query;
    if (!realtime_.hub || !http::parse_target(std::string(req.target()), path, query) || path != "/ws")
        return false;
    auto user = realtime_.authenticate(query["token"]);
    if (!user) {
        log_event("ws_refused", {{"reason", "token"}});
        return false;  // answered as a plain request: 401 below
    }
    log_event("ws_open", {{"user_id", std::to_string(*user)}});
    std::make_shared<WsSession>(stream_.release_socket(), *realtime_.hub, *user)->run(std::move(req));
    return true;
}

void HttpSession::on_write(bool keep_alive, beast::error_code ec, std::size_t) {
    if (ec) return do_close();
    response_.reset();
    if (drain_after_write_) {
        do_close();
        stream_.expires_after(kDrainTimeout);
        return drain();
    }
    if (!keep_alive) return do_close();
    do_read();
}

void HttpSession::do_close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
}

}  // namespace zelvo::net
