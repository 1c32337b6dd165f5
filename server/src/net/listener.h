#pragma once

#include <memory>

#include "http/router.h"
#include "http/static_files.h"
#include "net/beast.h"
#include "net/server.h"

namespace zelvo::net {

/// Accepts connections and hands each to its own HTTP session.
class Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(asio::io_context& ioc, tcp::endpoint endpoint, const http::Router& router,
             const http::StaticFiles& files, const Realtime& realtime, std::uint64_t body_limit);

    /// Starts accepting.
    void run();

    [[nodiscard]] tcp::endpoint local_endpoint() const { return acceptor_.local_endpoint(); }

private:
    void do_accept();
    void on_accept(beast::error_code ec, tcp::socket socket);

    asio::io_context& ioc_;
    tcp::acceptor acceptor_;
    const http::Router& router_;
    const http::StaticFiles& files_;
    const Realtime& realtime_;
    std::uint64_t body_limit_;
};

}  // namespace zelvo::net
