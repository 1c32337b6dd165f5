#include "net/server.h"

#include <malloc.h>
#include <sys/resource.h>

#include <csignal>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "log.h"
#include "net/beast.h"
#include "net/listener.h"
#include "net/loop.h"

namespace zelvo::net {

struct Server::Impl {
    Impl(ServerConfig c, const http::Router& r, const http::StaticFiles& f, Realtime rt)
        : config(std::move(c)), router(r), files(f), realtime(std::move(rt)) {
        std::size_t threads =
            config.io_threads > 0 ? config.io_threads : std::max(1u, std::thread::hardware_concurrency());
        for (std::size_t i = 0; i < threads; ++i) {
            io.push_back(std::make_unique<IoLoop>());
            loops.io.push_back(io.back().get());
        }
        loops.app = &app;
        loops.accept = &accept;
        // The hub's callbacks (a user came online, went offline) touch the store: they run
        // on the application loop whichever loop's connection caused them.
        if (realtime.hub)
            realtime.hub->set_notifier([this](std::function<void()> task) { app.post(std::move(task)); });
    }
    ~Impl() {
        if (realtime.hub) realtime.hub->set_notifier(nullptr);
    }

    void tick() {
        sweep_timer.expires_after(std::chrono::seconds(1));
        sweep_timer.async_wait([this](beast::error_code ec) {
            if (ec) return;
            if (realtime.sweep) realtime.sweep();
            give_back_memory();
            tick();
        });
    }

    /// A burst of connections leaves behind what their HTTP upgrade needed (parsers,
    /// buffers) between the realtime connections that stay: once the count has moved,
    /// the free pages go back to the system instead of waiting for the next burst.
    void give_back_memory() {
        if (!realtime.hub) return;
        auto count = realtime.hub->connection_count();
        auto moved = count > trimmed_at ? count - trimmed_at : trimmed_at - count;
        if (moved < 64) return;
        trimmed_at = count;
        ::malloc_trim(0);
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
        drain_timer.async_wait([this](beast::error_code) { stop_all(); });
    }

    void stop_all() {
        app.ioc.stop();
        accept.ioc.stop();
        for (auto& l : io) l->ioc.stop();
    }

    ServerConfig config;
    const http::Router& router;
    const http::StaticFiles& files;
    Realtime realtime;
    IoLoop app;
    IoLoop accept;
    std::vector<std::unique_ptr<IoLoop>> io;
    Loops loops;
    std::shared_ptr<Listener> listener;
    std::optional<asio::signal_set> signals;
    asio::steady_timer sweep_timer{app.ioc};
    asio::steady_timer drain_timer{app.ioc};
    bool stopping = false;
    std::size_t trimmed_at = 0;  ///< connections when memory was last given back
};

Server::Server(ServerConfig config, const http::Router& router, const http::StaticFiles& files,
               Realtime realtime)
    : impl_(std::make_unique<Impl>(std::move(config), router, files, std::move(realtime))) {}

Server::~Server() = default;

void Server::start() {
    beast::error_code ec;
    auto address = asio::ip::make_address(impl_->config.address, ec);
    if (ec) throw std::runtime_error("bad listen address: " + impl_->config.address);
    impl_->listener = std::make_shared<Listener>(impl_->loops, tcp::endpoint{address, impl_->config.port},
                                                 impl_->router, impl_->files, impl_->realtime, impl_->config);
    impl_->listener->run();
    impl_->tick();
}

std::uint16_t Server::port() const { return impl_->listener->local_endpoint().port(); }

void Server::run(bool handle_signals) {
    if (handle_signals) {
        impl_->signals.emplace(impl_->app.ioc, SIGINT, SIGTERM);
        impl_->signals->async_wait([this](beast::error_code ec, int signal) {
            if (ec) return;
            log_event("shutdown", {{"signal", std::to_string(signal)}});
            impl_->shutdown();
        });
    }
    // Loops without a connection yet must keep running until stopped.
    using Guard = asio::executor_work_guard<asio::io_context::executor_type>;
    std::vector<Guard> guards;
    std::vector<std::thread> threads;
    guards.emplace_back(impl_->app.ioc.get_executor());
    guards.emplace_back(impl_->accept.ioc.get_executor());
    threads.emplace_back([this] { impl_->accept.ioc.run(); });
    for (auto& l : impl_->io) {
        guards.emplace_back(l->ioc.get_executor());
        threads.emplace_back([loop = l.get()] { loop->ioc.run(); });
    }
    impl_->app.ioc.run();
    impl_->stop_all();
    for (auto& t : threads) t.join();
}

void Server::stop() { impl_->stop_all(); }

void Server::shutdown() {
    asio::post(impl_->app.ioc, [this] { impl_->shutdown(); });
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
