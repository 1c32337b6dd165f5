#pragma once

#include <memory>
#include <optional>

#include "http/router.h"
#include "http/static_files.h"
#include "net/beast.h"
#include "net/server.h"

namespace zelvo::net {

/// One HTTP/1.1 connection: reads requests one at a time, answers each, keeps alive.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket&& socket, const http::Router& router, const http::StaticFiles& files,
                const Realtime& realtime);

    void run();

private:
    void do_read();
    void on_read(beast::error_code ec, std::size_t bytes);
    void on_write(bool keep_alive, beast::error_code ec, std::size_t bytes);
    void do_close();
    /// Hands a WebSocket upgrade of /ws to a realtime session; false when refused.
    bool upgrade(bhttp::request<bhttp::string_body>& req);

    [[nodiscard]] bhttp::response<bhttp::string_body> answer(
        const bhttp::request<bhttp::string_body>& req) const;

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    std::shared_ptr<bhttp::response<bhttp::string_body>> response_;
    const http::Router& router_;
    const http::StaticFiles& files_;
    const Realtime& realtime_;
};

}  // namespace zelvo::net
