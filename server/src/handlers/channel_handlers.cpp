// Channels: listing, creation, changes (name, topic, slow mode, NSFW, role, position), deletion,
// typing notices and voice tokens.
#include "auth/livekit_token.h"
#include "handlers/access.h"
#include "handlers/routes.h"

namespace zelvo::handlers {

namespace {
constexpr const char* kOwnerOnly = "Изменять каналы может только владелец сервера";
// Upper bound, in seconds, of the slowmode_seconds range PATCH accepts: 6 × 60 × 60 = 21600, six
// hours.
constexpr std::int64_t kMaxSlowmode = 6 * 60 * 60;

// The name is trimmed after being read, so a name of only spaces counts as empty and is refused
// with 400 rather than stored blank.
std::string channel_name(const json& body) {
    auto name = trim(text(body, "name", 64));
    if (name.empty()) fail(400, "Введите название канала");
    return name;
}

/// A role of `server` other than `@everyone`, for a private channel.
Id restricting_role(Context& ctx, Id server, const json& body) {
    // An id that does not parse leaves role empty, so a malformed id, an id with no role on this
    // server, and the @everyone role all end in the same 400. Returning *id is then sound because
    // role can only be set when id was.
    auto id = store::parse_id(text(body, "allowed_role_id", 32));
    auto role = id ? ctx.store.role(server, *id) : std::nullopt;
    if (!role || (*role)["name"] == "@everyone") fail(400, "Роль для приватного канала не найдена");
    return *id;
}
}  // namespace

void add_channel_routes(http::Router& router, Context& ctx) {
    // member_server checks membership before anything is listed. The list comes from
    // visible_channels for the calling user, so two members of one server can get different lists.
    route(router, ctx, "GET", "/servers/{server_id}/channels", Auth::bearer, [&ctx](Call& c) {
        Id server = member_server(ctx, c.id("server_id", "Сервер не найден"), c.user);
        return ok(ctx.store.visible_channels(server, c.user));
    });

    route(router, ctx, "POST", "/servers/{server_id}/channels", Auth::bearer, [&ctx](Call& c) {
        Id server = owned_server(ctx, c.id("server_id", "Сервер не найден"), c.user, kOwnerOnly);
        auto name = channel_name(c.body);
        auto type = text(c.body, "channel_type", 16);
        if (type != "text" && type != "voice" && type != "category")
            fail(400, "Тип канала должен быть text, voice или category");
        // A missing or null allowed_role_id makes a public channel. For a category a role is
        // quietly ignored here, while PATCH refuses it with 400.
        std::optional<Id> role;
        if (c.body.contains("allowed_role_id") && !c.body["allowed_role_id"].is_null() && type != "category")
            role = restricting_role(ctx, server, c.body);
        Id id = ctx.store.create_channel(server, name, type, role);
        // The answer is read back from the store so it carries what create_channel filled in, such
        // as the new id.
        return ok(store::Store::channel_json(*ctx.store.channel(id)));
    });

    route(router, ctx, "PATCH", "/channels/{channel_id}", Auth::bearer, [&ctx](Call& c) {
        // The channel must be visible to the caller before ownership is checked. ch is a local
        // copy: only fields present in the body change it, and update_channel writes it back once.
        // For example, {"is_nsfw":true} leaves name and topic as they were.
        auto ch = visible_channel(ctx, c.id("channel_id", "Канал не найден"), c.user);
        owned_server(ctx, ch.server_id, c.user, kOwnerOnly);
        const auto& b = c.body;
        if (b.contains("name")) ch.name = channel_name(b);
        if (b.contains("topic")) {
            auto topic = nullable_text(b, "topic", 1024);
            // A null, empty or whitespace-only topic clears it; anything else is stored trimmed.
            // The 1024 limit applies to the untrimmed text.
            ch.topic =
                topic && !trim(*topic).empty() ? std::optional<std::string>(trim(*topic)) : std::nullopt;
        }
        if (b.contains("slowmode_seconds"))
            ch.slowmode_seconds = integer(b, "slowmode_seconds", 0, kMaxSlowmode);
        if (b.contains("is_nsfw")) ch.is_nsfw = boolean(b, "is_nsfw");
        // An explicit null always makes the channel public, categories included. Setting a role on
        // a category is refused.
        if (b.contains("allowed_role_id")) {
            if (b["allowed_role_id"].is_null())
                ch.allowed_role_id.reset();
            else if (ch.channel_type == "category")
                fail(400, "Категорию нельзя сделать приватной");
            else
                ch.allowed_role_id = restricting_role(ctx, ch.server_id, b);
        }
        ctx.store.update_channel(ch);
        // Position is applied after update_channel by its own store call, within 0..100000. The
        // answer is read back afterwards, so it shows both the edits and the move.
        if (b.contains("position")) ctx.store.move_channel(ch, integer(b, "position", 0, 100000));
        return ok(store::Store::channel_json(*ctx.store.channel(ch.id)));
    });

    route(router, ctx, "DELETE", "/channels/{channel_id}", Auth::bearer, [&ctx](Call& c) {
        auto ch = visible_channel(ctx, c.id("channel_id", "Канал не найден"), c.user);
        // Same order as PATCH: the visibility check comes first, then ownership.
        owned_server(ctx, ch.server_id, c.user, "Удалять каналы может только владелец сервера");
        ctx.store.delete_channel(ch.id);
        return no_content();
    });

    route(router, ctx, "POST", "/channels/{channel_id}/typing", Auth::bearer, [&ctx](Call& c) {
        auto ch = visible_channel(ctx, c.id("channel_id", "Канал не найден"), c.user);
        // std::erase removes every copy of the caller's id from the audience, so nobody gets a
        // notice of their own typing.
        auto audience = ctx.store.channel_audience(ch);
        // The typer's own clients do not show their own typing.
        std::erase(audience, c.user);
        // If the store has no username for the caller, an empty string is sent instead of failing.
        ctx.publish(audience, "typing.start",
                    {{"channel_id", store::id_text(ch.id)},
                     {"user_id", store::id_text(c.user)},
                     {"username", ctx.store.username(c.user).value_or("")}});
        return no_content();
    });

    route(router, ctx, "POST", "/channels/{channel_id}/voice-token", Auth::bearer, [&ctx](Call& c) {
        auto ch = visible_channel(ctx, c.id("channel_id", "Канал не найден"), c.user);
        if (ch.channel_type != "voice") fail(400, "Это не голосовой канал");
        const auto& cfg = ctx.config;
        // If any of the three settings is empty, the answer is 503 and no token is built.
        if (cfg.livekit_url.empty() || cfg.livekit_key.empty() || cfg.livekit_secret.empty())
            fail(503, "Голосовой сервер не настроен");
        auth::LiveKitGrant grant;
        grant.api_key = cfg.livekit_key;
        grant.api_secret = cfg.livekit_secret;
        // The room name is derived from the channel id, so everyone in one voice channel shares a
        // room; channel 42 becomes "channel-42". The identity is the user's id.
        grant.room = "channel-" + store::id_text(ch.id);
        grant.identity = store::id_text(c.user);
        grant.name = ctx.store.username(c.user).value_or("");
        // Milliseconds are turned into whole seconds by integer division, which truncates: 12999
        // ms gives 12.
        grant.now_seconds = ctx.now_ms() / 1000;
        return ok({{"url", cfg.livekit_url}, {"token", auth::livekit_token(grant)}});
    });
}

}  // namespace zelvo::handlers
