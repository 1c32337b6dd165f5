#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "http/router.h"
#include "http/static_files.h"
#include "net/beast.h"
#include "net/loop.h"
#include "net/server.h"

namespace zelvo::net {

class ConnectionSlot;

/// One HTTP/1.1 connection: reads requests one at a time, answers each, keeps alive.
/// A request that cannot be read is answered 400 (431 for oversized headers, 414 for an
/// oversized target, 413 for an oversized body) and the connection closed. The socket
/// lives on its I/O loop; API requests are answered on the application loop, while the
/// session waits without reading.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket&& socket, IoLoop& own, IoLoop& app, const http::Router& router,
                const http::StaticFiles& files, const Realtime& realtime, const ServerConfig& config,
                std::shared_ptr<ConnectionSlot> slot);

    void run();

private:
    void do_read();
    void on_header(beast::error_code ec, std::size_t bytes);
    void on_read(beast::error_code ec, std::size_t bytes);
    void on_write(bool keep_alive, beast::error_code ec, std::size_t bytes);
    void do_close();
    /// Answers `status` with `message` and closes; what the client still sends is drained
    /// first: closing on unread data resets the connection, and some TCP stacks then drop
    /// the answer the client has not read yet.
    void refuse(int status, const std::string& message);
    void drain();
    /// Hands a WebSocket upgrade of /ws to a realtime session once its token is checked
    /// (on the application loop); a refused one is answered as a plain request.
    void upgrade(bhttp::request<bhttp::string_body> req);
    /// Answers one request.
    void handle(bhttp::request<bhttp::string_body> req);
    /// Answers the API request in `current_` on the application loop, then sends on this one.
    void answer_on_app();

    /// The answer to `plain` made on this loop, or nothing for API requests.
    [[nodiscard]] std::optional<http::Response> answer_here(http::Request& plain, bool target_ok) const;
    /// Writes `res` as the answer to the current request.
    void send(http::Response res);
    [[nodiscard]] bhttp::response<bhttp::string_body> to_beast(const http::Request& plain, http::Response res,
                                                               unsigned version, bool keep_alive,
                                                               bool head) const;
    [[nodiscard]] std::string log_path(const std::string& path) const;

    beast::tcp_stream stream_;
    IoLoop& own_;
    IoLoop& app_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    std::shared_ptr<bhttp::response<bhttp::string_body>> response_;
    const http::Router& router_;
    const http::StaticFiles& files_;
    const Realtime& realtime_;
    const ServerConfig& config_;
    std::shared_ptr<ConnectionSlot> slot_;
    std::string peer_;

    // The request being answered, kept while its answer may still be on its way.
    http::Request current_;
    unsigned version_ = 11;
    bool keep_alive_ = false;
    bool head_ = false;
    std::chrono::steady_clock::time_point started_;

    bool drain_after_write_ = false;
    std::vector<char> scratch_;
};

}  // namespace zelvo::net
