#include "app.h"

#include <filesystem>

#include "handlers/routes.h"
#include "store/clock.h"

namespace zelvo {

std::string database_path(const std::string& data_dir) {
    if (data_dir.empty()) return ":memory:";
    return (std::filesystem::path(data_dir) / "zelvo.sqlite3").string();
}

App::App(const std::string& db_path, handlers::Config config)
    : store_(db_path),
      files_(config.data_dir),
      ctx_{store_, hub_, std::move(config), &store::system_now_ms, files_} {
    handlers::add_api_routes(router_, ctx_);
    hub_.on_online_changed([this](realtime::UserId user, bool online) { on_online_changed(user, online); });
}

std::optional<realtime::UserId> App::realtime_user(const std::string& token) {
    auto who = handlers::authenticate(ctx_, token);
    if (!who) return std::nullopt;
    return who->user_id;
}

void App::on_online_changed(realtime::UserId user, bool online) {
    // An invisible user's connection is not announced.
    if (online && store_.presence(user).status == "offline") return;
    auto audience = ctx_.presence_audience(user);
    std::erase(audience, user);  // the user's own clients know
    ctx_.publish(audience, "presence.online", {{"user_id", store::id_text(user)}, {"online", online}});
}

}  // namespace zelvo
