// Announcements and feature flags, support tickets and the game cover lookup: the calls
// a client makes without a session.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "handlers/routes.h"
#include "log.h"

namespace zelvo::handlers {

namespace {
// These are the only category values a support ticket accepts. They are compared exactly, with no
// trimming and no case folding.
const char* const kCategories[] = {"general", "account", "billing", "moderation", "security", "legal"};

struct Game {
    const char* name;
    const char* cover_url;  ///< nullptr: no cover known
};

// Builds the cover image address for an app id. It is only called for entries of kGames whose id
// is not zero.
std::string steam_cover(int app) {
    return "https://cdn.cloudflare.steamstatic.com/steam/apps/" + std::to_string(app) + "/header.jpg";
}

/// Lower-case letters and digits only: "Half-Life 2" and "half life 2" are the same game.
std::string normalise(const std::string& s) {
    // ASCII letters and digits are lower-cased and kept; spaces and punctuation are dropped. Bytes
    // of 0x80 and above pass through unchanged, so UTF-8 text survives but is not case-folded. For
    // example, "PUBG: BATTLEGROUNDS" gives "pubgbattlegrounds".
    std::string out;
    for (unsigned char c : s)
        if (std::isalnum(c))
            out.push_back(static_cast<char>(std::tolower(c)));
        else if (c >= 0x80)
            out.push_back(static_cast<char>(c));
    return out;
}

std::optional<json> find_game(const std::string& query) {
    // An entry with id 0 is known but has no cover, and answers with cover_url null. Matching is
    // on the whole normalised name, so "portal" does not find "Portal 2".
    static const std::vector<std::pair<std::string, int>> kGames = {
        {"Counter-Strike 2", 730},
        {"Dota 2", 570},
        {"Grand Theft Auto V", 271590},
        {"Rust", 252490},
        {"Factorio", 427520},
        {"The Witcher 3: Wild Hunt", 292030},
        {"Cyberpunk 2077", 1091500},
        {"Elden Ring", 1245620},
        {"Half-Life 2", 220},
        {"Portal 2", 620},
        {"Terraria", 105600},
        {"Stardew Valley", 413150},
        {"Among Us", 945360},
        {"Apex Legends", 1172470},
        {"Destiny 2", 1085660},
        {"Path of Exile", 238960},
        {"Rocket League", 252950},
        {"Dead by Daylight", 381210},
        {"PUBG: BATTLEGROUNDS", 578080},
        {"War Thunder", 236390},
        {"Helldivers 2", 553850},
        {"Baldur's Gate 3", 1086940},
        {"Palworld", 1623730},
        {"Atomic Heart", 668580},
        {"VALORANT", 0},
        {"League of Legends", 0},
        {"Minecraft", 0},
        {"Fortnite", 0},
        {"Overwatch 2", 0},
        {"World of Warcraft", 0},
        {"Hearthstone", 0},
        {"Guild Wars 2", 0},
        {"Final Fantasy XIV", 39210},
        {"World of Tanks", 0},
    };
    auto key = normalise(query);
    // A query made only of punctuation or spaces normalises to empty and is not found, instead of
    // matching anything.
    if (key.empty()) return std::nullopt;
    // A linear scan that normalises every table name on every call; the first equal name wins.
    for (const auto& [name, app] : kGames)
        if (normalise(name) == key)
            return json{{"name", name}, {"cover_url", app ? json(steam_cover(app)) : json(nullptr)}};
    return std::nullopt;
}

/// Announcements and flags from `bootstrap.json` in the data folder, read on every call
/// so that it can be edited while the service runs. A broken file gives the empty answer.
json read_bootstrap(const std::string& data_dir) {
    // This default answer is what every failure path returns.
    json out = {{"announcements", json::array()}, {"feature_flags", json::object()}};
    if (data_dir.empty()) return out;
    auto path = std::filesystem::path(data_dir) / "bootstrap.json";
    std::ifstream in(path);
    if (!in) return out;
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, bad JSON gives a discarded value instead of throwing. That value
    // is not an object, so it is logged and the defaults are returned, the same as for a valid
    // top-level array.
    json file = json::parse(text.str(), nullptr, false);
    if (!file.is_object()) {
        log_event("bootstrap_file_invalid", {{"path", path.string()}});
        return out;
    }
    // feature_flags is copied as it is, whatever its JSON type.
    if (file.contains("feature_flags")) out["feature_flags"] = file["feature_flags"];
    if (file.contains("announcements") && file["announcements"].is_array())
        for (const auto& a : file["announcements"]) {
            // Entries without a string title are skipped without a log. Other fields that are
            // missing or not strings become "".
            if (!a.is_object() || !a.contains("title") || !a["title"].is_string()) continue;
            auto str = [&](const char* key) {
                return a.contains(key) && a[key].is_string() ? a[key].get<std::string>() : std::string();
            };
            // A string id is kept and any other JSON id is dumped, so 5 becomes "5". A missing id
            // is the count of entries accepted so far plus one, so skipped entries take no number;
            // the third accepted entry gets "3".
            std::string id = a.contains("id")
                                 ? (a["id"].is_string() ? a["id"].get<std::string>() : a["id"].dump())
                                 : std::to_string(out["announcements"].size() + 1);
            out["announcements"].push_back(
                {{"id", id}, {"title", str("title")}, {"body", str("body")}, {"severity", str("severity")}});
        }
    return out;
}

json ticket(Context& ctx, const Call& c) {
    const auto& token = c.param("public_token");
    // A token longer than 100 characters gets the same 404 as an unknown one, without any store
    // lookup.
    auto view = token.size() > 100 ? std::nullopt : ctx.store.ticket_view(token);
    if (!view) fail(404, "Обращение не найдено");
    return *view;
}
}  // namespace

void add_client_routes(http::Router& router, Context& ctx) {
    route(router, ctx, "GET", "/client/bootstrap", Auth::none,
          [&ctx](Call&) { return ok(read_bootstrap(ctx.config.data_dir)); });

    route(router, ctx, "GET", "/games/lookup", Auth::none, [](Call& c) {
        auto it = c.request.query.find("name");
        // A missing name, or one over 200 characters, answers 404 just like an unknown game.
        auto game =
            it == c.request.query.end() || it->second.size() > 200 ? std::nullopt : find_game(it->second);
        if (!game) fail(404, "Игра не найдена");
        return ok(*game);
    });

    route(router, ctx, "POST", "/support/tickets", Auth::none, [&ctx](Call& c) {
        // The category is not trimmed, so " general" is refused. Email and name may be empty; only
        // subject and message are required.
        json fields = {{"email", trim(text(c.body, "email", 254))},
                       {"name", trim(text(c.body, "name", 64))},
                       {"category", text(c.body, "category", 32)},
                       {"subject", trim(text(c.body, "subject", 160))},
                       {"message", trim(text(c.body, "message", 4000))}};
        if (std::none_of(std::begin(kCategories), std::end(kCategories),
                         [&](const char* k) { return fields["category"] == k; }))
            fail(400, "Неизвестная категория обращения");
        if (fields["subject"].get<std::string>().empty()) fail(400, "Укажите тему обращения");
        if (fields["message"].get<std::string>().empty()) fail(400, "Опишите проблему");
        // These ticket routes need no session, so this random public token is the only key for
        // later reads and replies.
        auto token = auth::random_token(24);
        ctx.store.create_ticket(token, fields, ctx.now_ms());
        log_event("support_ticket_created", {{"category", fields["category"].get<std::string>()}});
        return ok(*ctx.store.ticket_view(token));
    });

    route(router, ctx, "GET", "/support/tickets/{public_token}", Auth::none,
          [&ctx](Call& c) { return ok(ticket(ctx, c)); });

    route(router, ctx, "POST", "/support/tickets/{public_token}/messages", Auth::none, [&ctx](Call& c) {
        // Called only for its 404 check, so a reply never reaches the store for an unknown token.
        // Its result is discarded.
        ticket(ctx, c);
        auto body = trim(text(c.body, "message", 4000));
        if (body.empty()) fail(400, "Сообщение пустое");
        // Replies added through this route are stored with the "user" author side.
        ctx.store.add_ticket_message(c.param("public_token"), "user", body, ctx.now_ms());
        return ok(*ctx.store.ticket_view(c.param("public_token")));
    });
}

// Registers every route group on one router, all sharing the same ctx.
void add_api_routes(http::Router& router, Context& ctx) {
    add_auth_routes(router, ctx);
    add_user_routes(router, ctx);
    add_friend_routes(router, ctx);
    add_dm_routes(router, ctx);
    add_server_routes(router, ctx);
    add_channel_routes(router, ctx);
    add_message_routes(router, ctx);
    add_client_routes(router, ctx);
    add_upload_routes(router, ctx);
}

}  // namespace zelvo::handlers
