#include "net/listener.h"

#include <stdexcept>

#include "net/http_session.h"
#include "net/log.h"

namespace zelvo::net {

Listener::Listener(asio::io_context& ioc, tcp::endpoint endpoint, const http::Router& router,
                   const http::StaticFiles& files, const Realtime& realtime, std::uint64_t body_limit)
    : ioc_(ioc),
      acceptor_(asio::make_strand(ioc)),
      router_(router),
      files_(files),
      realtime_(realtime),
      body_limit_(body_limit) {
    beast::error_code ec;
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("cannot listen on " + endpoint.address().to_string() + ":" +
                                 std::to_string(endpoint.port()) + ": " + ec.message());
}

void Listener::run() { do_accept(); }

void Listener::do_accept() {
    acceptor_.async_accept(asio::make_strand(ioc_),
                           beast::bind_front_handler(&Listener::on_accept, shared_from_this()));
}

void Listener::on_accept(beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (ec) {
        log_event("accept_failed", {{"error", ec.message()}});
    } else {
        std::make_shared<HttpSession>(std::move(socket), router_, files_, realtime_, body_limit_)->run();
    }
    do_accept();
}

}  // namespace zelvo::net
