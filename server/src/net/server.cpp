#include "net/server.h"

#include <csignal>
#include <optional>
#include <stdexcept>

#include "net/beast.h"
#include "net/listener.h"
#include "net/log.h"

namespace zelvo::net {

struct Server::Impl {
    Impl(ServerConfig c, const http::Router& r, const http::StaticFiles& f, Realtime rt)
        : config(std::move(c)), router(r), files(f), realtime(std::move(rt)) {}

    ServerConfig config;
    const http::Router& router;
    const http::StaticFiles& files;
    Realtime realtime;
    asio::io_context ioc{1};
    std::shared_ptr<Listener> listener;
    std::optional<asio::signal_set> signals;
};

Server::Server(ServerConfig config, const http::Router& router, const http::StaticFiles& files,
               Realtime realtime)
    : impl_(std::make_unique<Impl>(std::move(config), router, files, std::move(realtime))) {}

Server::~Server() = default;

void Server::start() {
    beast::error_code ec;
    auto address = asio::ip::make_address(impl_->config.address, ec);
    if (ec) throw std::runtime_error("bad listen address: " + impl_->config.address);
    impl_->listener =
        std::make_shared<Listener>(impl_->ioc, tcp::endpoint{address, impl_->config.port}, impl_->router,
                                   impl_->files, impl_->realtime, impl_->config.body_limit);
    impl_->listener->run();
}

std::uint16_t Server::port() const { return impl_->listener->local_endpoint().port(); }

void Server::run(bool handle_signals) {
    if (handle_signals) {
        impl_->signals.emplace(impl_->ioc, SIGINT, SIGTERM);
        impl_->signals->async_wait([this](beast::error_code ec, int signal) {
            if (ec) return;
            log_event("shutdown", {{"signal", std::to_string(signal)}});
            impl_->ioc.stop();
        });
    }
    impl_->ioc.run();
}

void Server::stop() { impl_->ioc.stop(); }

}  // namespace zelvo::net
