// The signed-in user, other users' profiles, presence and mention counts.
#include "handlers/routes.h"

namespace zelvo::handlers {

namespace {
// The four presence states a client may set; known_status compares exactly, so "Online" or " idle"
// is refused.
const char* const kStatuses[] = {"online", "idle", "dnd", "offline"};

bool known_status(const std::string& s) {
    for (const char* k : kStatuses)
        if (s == k) return true;
    return false;
}

bool four_digits(const std::string& s) {
    // The tag must be exactly four ASCII digits and not all zeros: "0042" passes, while "42",
    // "004a" and "0000" fail.
    return s.size() == 4 && s.find_first_not_of("0123456789") == std::string::npos && s != "0000";
}
}  // namespace

void add_user_routes(http::Router& router, Context& ctx) {
    route(router, ctx, "GET", "/users/@me", Auth::bearer,
          [&ctx](Call& c) { return ok(*ctx.store.user(c.user)); });

    route(router, ctx, "PATCH", "/users/@me", Auth::bearer, [&ctx](Call& c) {
        // Edits go to a copy of the stored record, and nothing is written until every check below
        // has passed, so a refused field leaves the user unchanged.
        json u = *ctx.store.user(c.user);
        if (c.body.contains("username")) {
            auto name = trim(text(c.body, "username", 32));
            if (name.empty()) fail(400, "Введите имя пользователя");
            if (name.find('#') != std::string::npos) fail(400, "Имя пользователя не может содержать #");
            u["username"] = name;
        }
        if (c.body.contains("discriminator")) {
            auto tag = trim(text(c.body, "discriminator", 4));
            if (!four_digits(tag)) fail(400, "Тег должен состоять из четырёх цифр от 0001 до 9999");
            u["discriminator"] = tag;
        }
        // An explicit null arrives as an empty optional and is stored as an empty string.
        for (const char* key : {"avatar_url", "banner_url"})
            if (c.body.contains(key)) u[key] = nullable_text(c.body, key, 2048).value_or("");
        if (c.body.contains("bio")) u["bio"] = nullable_text(c.body, "bio", 190).value_or("");
        // Uniqueness is checked on the name and tag pair after both edits, so changing either one
        // alone can collide. A hit on the caller's own id (the pair is unchanged) is allowed.
        auto owner = ctx.store.user_by_tag(u["username"], u["discriminator"]);
        if (owner && *owner != c.user) fail(409, "Имя с таким тегом уже занято");
        ctx.store.update_user(c.user, u);
        // The reply re-reads the stored record rather than echoing the local copy, so it shows
        // what update_user kept.
        return ok(*ctx.store.user(c.user));
    });

    route(router, ctx, "GET", "/users/@me/mentions", Auth::bearer,
          [&ctx](Call& c) { return ok(ctx.store.mention_counts(c.user)); });

    route(router, ctx, "POST", "/users/@me/presence", Auth::bearer, [&ctx](Call& c) {
        // Starts from the current presence, so fields absent from the body keep their values.
        store::Presence p = ctx.store.presence(c.user);
        if (c.body.contains("status")) {
            p.status = text(c.body, "status", 16);
            if (!known_status(p.status))
                fail(400, "Неизвестный статус: допустимы online, idle, dnd, offline");
        }
        if (c.body.contains("activity_name")) {
            p.activity_name = nullable_text(c.body, "activity_name", 128);
            // A blank or whitespace-only activity counts as cleared, like null, so it is stored
            // and broadcast as null.
            if (p.activity_name && trim(*p.activity_name).empty()) p.activity_name.reset();
        }
        if (c.body.contains("streaming")) p.streaming = boolean(c.body, "streaming");
        ctx.store.set_presence(c.user, p);
        // Published only after set_presence, so a listener that re-reads presence sees the new
        // state.
        ctx.publish(ctx.presence_audience(c.user), "presence.update",
                    {{"user_id", store::id_text(c.user)},
                     {"activity_name", p.activity_name ? json(*p.activity_name) : json(nullptr)},
                     {"streaming", p.streaming},
                     {"status", p.status}});
        return no_content();
    });

    route(router, ctx, "GET", "/users/{user_id}", Auth::none, [&ctx](Call& c) {
        Id id = c.id("user_id", "Пользователь не найден");
        auto profile = ctx.store.user_profile(id);
        if (!profile) fail(404, "Пользователь не найден");
        // The live status is for the user's friends and those who share a server with them;
        // everyone else, and a call without a valid bearer, sees "offline". Without a live
        // connection the user is offline anyway, whatever status was chosen last.
        std::optional<Id> viewer;
        // The route takes no auth, so the token is read here by hand. A missing header comes back
        // empty and fails the prefix test. A bad token leaves viewer unset, and the status is then
        // hidden rather than the call refused.
        const std::string prefix = "Bearer ";
        if (auto header = c.request.header("authorization"); header.compare(0, prefix.size(), prefix) == 0)
            if (auto who = authenticate(ctx, header.substr(prefix.size()))) viewer = who->user_id;
        bool close = viewer && (*viewer == id || ctx.store.are_friends(*viewer, id) ||
                                ctx.store.share_server(*viewer, id));
        // For example, a signed-in stranger viewing a connected user gets "offline", and so does a
        // friend viewing a user with no live connection.
        if (!close || !ctx.hub.is_online(id)) (*profile)["status"] = "offline";
        return ok(*profile);
    });
}

}  // namespace zelvo::handlers
