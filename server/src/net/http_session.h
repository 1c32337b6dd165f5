#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "http/router.h"
#include "http/static_files.h"
#include "net/beast.h"
#include "net/server.h"

namespace zelvo::net {

/// One HTTP/1.1 connection: reads requests one at a time, answers each, keeps alive.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket&& socket, const http::Router& router, const http::StaticFiles& files,
                const Realtime& realtime, std::uint64_t body_limit);

    void run();

private:
    void do_read();
    void on_read(beast::error_code ec, std::size_t bytes);
    void on_write(bool keep_alive, beast::error_code ec, std::size_t bytes);
    void do_close();
    /// Answers 413 to a request whose body is over the limit, then drains what the
    /// client still sends: closing on unread data resets the connection, and some TCP
    /// stacks then drop the answer the client has not read yet.
    void refuse_too_large();
    void drain();
    /// Hands a WebSocket upgrade of /ws to a realtime session; false when refused.
    bool upgrade(bhttp::request<bhttp::string_body>& req);

    /// The answer to `req`; its body is moved out.
    [[nodiscard]] bhttp::response<bhttp::string_body> answer(bhttp::request<bhttp::string_body>& req) const;
    [[nodiscard]] bhttp::response<bhttp::string_body> to_beast(const http::Request& plain, http::Response res,
                                                               unsigned version, bool keep_alive,
                                                               bool head) const;

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    std::shared_ptr<bhttp::response<bhttp::string_body>> response_;
    const http::Router& router_;
    const http::StaticFiles& files_;
    const Realtime& realtime_;
    std::uint64_t body_limit_;
    bool drain_after_write_ = false;
    std::vector<char> scratch_;
};

}  // namespace zelvo::net
