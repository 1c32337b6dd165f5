#include "net/server.h"

#include <sys/resource.h>

#include <csignal>
#include <optional>
#include <stdexcept>

#include "log.h"
#include "net/beast.h"
#include "net/listener.h"

namespace zelvo::net {

struct Server::Impl {
    Impl(ServerConfig c, const http::Router& r, const http::StaticFiles& f, Realtime rt)
        : config(std::move(c)), router(r), files(f), realtime(std::move(rt)) {}

    void tick() {
        sweep_timer.expires_after(std::chrono::seconds(1));
        sweep_timer.async_wait([this](beast::error_code ec) {
            if (ec) return;
            if (realtime.sweep) realtime.sweep();
            tick();
        });
    }

    void shutdown() {
        if (stopping) return;
        stopping = true;
        if (listener) listener->stop();
        // Realtime clients learn that the service goes away (1001) and reconnect later;
        // answers in progress get a moment to finish.
        if (realtime.hub) realtime.hub->close_all(realtime::kCloseGoingAway, "service stopping");
        sweep_timer.cancel();
        drain_timer.expires_after(std::chrono::milliseconds(config.drain_ms));
        drain_timer.async_wait([this](beast::error_code) { ioc.stop(); });
    }

    ServerConfig config;
    const http::Router& router;
    const http::StaticFiles& files;
    Realtime realtime;
    asio::io_context ioc{1};
    std::shared_ptr<Listener> listener;
    std::optional<asio::signal_set> signals;
    asio::steady_timer sweep_timer{ioc};
    asio::steady_timer drain_timer{ioc};
    bool stopping = false;
};

Server::Server(ServerConfig config, const http::Router& router, const http::StaticFiles& files,
               Realtime realtime)
    : impl_(std::make_unique<Impl>(std::move(config), router, files, std::move(realtime))) {}

Server::~Server() = default;

void Server::start() {
    beast::error_code ec;
    auto address = asio::ip::make_address(impl_->config.address, ec);
    if (ec) throw std::runtime_error("bad listen address: " + impl_->config.address);
    impl_->listener = std::make_shared<Listener>(impl_->ioc, tcp::endpoint{address, impl_->config.port},
                                                 impl_->router, impl_->files, impl_->realtime, impl_->config);
    impl_->listener->run();
    impl_->tick();
}

std::uint16_t Server::port() const { return impl_->listener->local_endpoint().port(); }

void Server::run(bool handle_signals) {
    if (handle_signals) {
        impl_->signals.emplace(impl_->ioc, SIGINT, SIGTERM);
        impl_->signals->async_wait([this](beast::error_code ec, int signal) {
            if (ec) return;
            log_event("shutdown", {{"signal", std::to_string(signal)}});
            impl_->shutdown();
        });
    }
    impl_->ioc.run();
}

void Server::stop() { impl_->ioc.stop(); }

void Server::shutdown() {
    asio::post(impl_->ioc, [this] { impl_->shutdown(); });
}

std::uint64_t raise_descriptor_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace zelvo::net
