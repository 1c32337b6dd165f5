#include "app.h"

#include <filesystem>

#include "handlers/routes.h"
#include "store/clock.h"
#include "work/busy_gate.h"

namespace zelvo {

std::string database_path(const std::string& data_dir) {
    if (data_dir.empty()) return ":memory:";
    return (std::filesystem::path(data_dir) / "zelvo.sqlite3").string();
}

App::App(const std::string& db_path, handlers::Config config)
    : store_(db_path),
      files_(config.data_dir),
      ctx_{store_, hub_, std::move(config), &store::system_now_ms, files_} {
    if (ctx_.config.hash_workers > 0) {
        // Room for a few waiting hashes per worker; beyond that callers are told to come back.
        // Hashing runs below the event loops' priority: a storm of sign-ins takes the
        // cores' idle time, not the time deliveries need.
        constexpr int kHashingNice = 10;
        workers_ = std::make_unique<work::WorkerPool>(ctx_.config.hash_workers, 16 * ctx_.config.hash_workers,
                                                      kHashingNice);
        ctx_.offload = [pool = workers_.get()](std::function<void()> task) {
            return pool->post(std::move(task));
        };
        // Even at the idle class, a core kept busy hashing slows the deliveries on the
        // other (a storm of sign-ins raised the paced p99 by a fifth and more; a plain
        // busy loop in its place did the same). So hashes stop between blocks until every
        // loop has written the event. A wait
        // ends after 50 ms, and hashing then has 25 ms before the next: a steady stream
        // of events slows sign-ins down but never stops them.
        auto gate =
            std::make_shared<work::BusyGate>(std::chrono::milliseconds(50), std::chrono::milliseconds(25));
        hub_.watch_deliveries([gate] { return gate->busy(); });
        ctx_.hash_pause = [gate] { gate->pass(); };
    }
    ctx_.dummy_hash = auth::hash_password(auth::random_token(), ctx_.config.password_cost);
    handlers::add_api_routes(router_, ctx_);
    hub_.on_online_changed([this](realtime::UserId user, bool online) { on_online_changed(user, online); });
}

std::optional<realtime::Identity> App::realtime_user(const std::string& token) {
    auto who = handlers::authenticate(ctx_, token);
    if (!who) return std::nullopt;
    return realtime::Identity{who->user_id, who->session_id, who->expires_at};
}

http::Policy App::http_policy() const { return handlers::http_policy(ctx_.config); }

void App::sweep() { hub_.expire(ctx_.now_ms()); }

void App::stop_workers() {
    ctx_.offload = nullptr;
    workers_.reset();
}

void App::on_online_changed(realtime::UserId user, bool online) {
    // Told late (from another thread's connection): only what is still true is announced.
    if (hub_.is_online(user) != online) return;
    // An invisible user's connection is not announced.
    if (online && store_.presence(user).status == "offline") return;
    auto audience = ctx_.presence_audience(user);
    std::erase(audience, user);  // the user's own clients know
    ctx_.publish(audience, "presence.online", {{"user_id", store::id_text(user)}, {"online", online}});
}

}  // namespace zelvo
