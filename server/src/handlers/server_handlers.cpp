// Servers, roles, members, member profiles and invites.
#include "handlers/access.h"
#include "handlers/routes.h"

namespace zelvo::handlers {

namespace {
// Shared refusal text for every owner-only route below that passes no text of its own.
constexpr const char* kOwnerOnly = "Только владелец сервера может это сделать";

// Trimmed, at most 64 long as text() reads it, and refused with 400 when blank.
std::string server_name(const json& body) {
    auto name = trim(text(body, "name", 64));
    if (name.empty()) fail(400, "Введите название сервера");
    return name;
}

// The role must belong to this server; a role of another server gets the same 404 as an unknown
// id.
Id server_role(Context& ctx, Id server, const Call& c) {
    Id role = c.id("role_id", "Роль не найдена");
    if (!ctx.store.role(server, role)) fail(404, "Роль не найдена");
    return role;
}

// The user must be a member of this server, else 404.
Id server_member(Context& ctx, Id server, const Call& c) {
    Id user = c.id("user_id", "Участник не найден");
    if (!ctx.store.is_member(server, user)) fail(404, "Участник не найден");
    return user;
}
}  // namespace

void add_server_routes(http::Router& router, Context& ctx) {
    route(router, ctx, "GET", "/servers", Auth::bearer,
          [&ctx](Call& c) { return ok(ctx.store.servers_of(c.user)); });

    route(router, ctx, "POST", "/servers", Auth::bearer, [&ctx](Call& c) {
        // The caller's id and the trimmed name go to create_server, and the stored server is read
        // back for the answer.
        Id id = ctx.store.create_server(c.user, server_name(c.body), ctx.now_ms());
        return ok(*ctx.store.server(id));
    });

    // Edits start from the stored record, so keys missing from the body keep their values; a
    // description given as null or blank is stored as null, and others are trimmed.
    route(router, ctx, "PATCH", "/servers/{server_id}", Auth::bearer, [&ctx](Call& c) {
        Id id = owned_server(ctx, c.id("server_id", "Сервер не найден"), c.user, kOwnerOnly);
        json sv = *ctx.store.server(id);
        if (c.body.contains("name")) sv["name"] = server_name(c.body);
        if (c.body.contains("description")) {
            auto d = nullable_text(c.body, "description", 200);
            sv["description"] = d && !trim(*d).empty() ? json(trim(*d)) : json(nullptr);
        }
        // Both addresses follow the description's rule, up to 2048 long: "  " or null clears the
        // field to null.
        for (const char* key : {"icon_url", "banner_url"})
            if (c.body.contains(key)) {
                auto v = nullable_text(c.body, key, 2048);
                sv[key] = v && !trim(*v).empty() ? json(trim(*v)) : json(nullptr);
            }
        ctx.store.update_server(id, sv);
        return ok(*ctx.store.server(id));
    });

    route(router, ctx, "DELETE", "/servers/{server_id}", Auth::bearer, [&ctx](Call& c) {
        Id id = owned_server(ctx, c.id("server_id", "Сервер не найден"), c.user,
                             "Удалить сервер может только владелец");
        ctx.store.delete_server(id);
        return no_content();
    });

    route(router, ctx, "GET", "/servers/{server_id}/roles", Auth::bearer, [&ctx](Call& c) {
        return ok(ctx.store.roles(member_server(ctx, c.id("server_id", "Сервер не найден"), c.user)));
    });

    route(router, ctx, "POST", "/servers/{server_id}/roles", Auth::bearer, [&ctx](Call& c) {
        Id server = owned_server(ctx, c.id("server_id", "Сервер не найден"), c.user, kOwnerOnly);
        auto name = trim(text(c.body, "name", 64));
        // "@everyone" is reserved, so a role of that name can be neither created nor renamed to.
        if (name.empty() || name == "@everyone") fail(400, "Введите название роли");
        Id role = ctx.store.create_role(server, name, nullable_text(c.body, "color", 32));
        return ok(*ctx.store.role(server, role));
    });

    route(router, ctx, "PATCH", "/servers/{server_id}/roles/{role_id}", Auth::bearer, [&ctx](Call& c) {
        Id server = owned_server(ctx, c.id("server_id", "Сервер не найден"), c.user, kOwnerOnly);
        Id role = server_role(ctx, server, c);
        json current = *ctx.store.role(server, role);
        std::string name = current["name"];
        // The @everyone role keeps its name: a name in the body is ignored for it without an
        // error.
        if (c.body.contains("name") && name != "@everyone") {
            name = trim(text(c.body, "name", 64));
            if (name.empty() || name == "@everyone") fail(400, "Введите название роли");
        }
        // The stored color is kept unless the body has a color key, in which case a null value
        // clears it.
        std::optional<std::string> color =
            current["color"].is_null() ? std::nullopt : std::optional<std::string>(current["color"]);
        if (c.body.contains("color")) color = nullable_text(c.body, "color", 32);
        ctx.store.update_role(role, name, color);
        return ok(*ctx.store.role(server, role));
    });

    route(router, ctx, "DELETE", "/servers/{server_id}/roles/{role_id}", Auth::bearer, [&ctx](Call& c) {
        Id server = owned_server(ctx, c.id("server_id", "Сервер не найден"), c.user, kOwnerOnly);
        Id role = server_role(ctx, server, c);
        // The @everyone role can never be deleted.
        if ((*ctx.store.role(server, role))["name"] == "@everyone")
            fail(400, "Роль @everyone удалить нельзя");
        // Deleting it would open its channels to every member: lift the restriction first.
        if (ctx.store.role_in_use(role))
            fail(409, "Роль открывает доступ к каналам: сначала снимите с них это ограничение");
        ctx.store.delete_role(role);
        return no_content();
    });

    route(router, ctx, "GET", "/servers/{server_id}/members", Auth::bearer, [&ctx](Call& c) {
        return ok(ctx.store.members(member_server(ctx, c.id("server_id", "Сервер не найден"), c.user)));
    });

    route(router, ctx, "GET", "/servers/{server_id}/members/@me", Auth::bearer, [&ctx](Call& c) {
        Id server = member_server(ctx, c.id("server_id", "Сервер не найден"), c.user);
        return ok(ctx.store.member_profile(server, c.user));
    });

    route(router, ctx, "PATCH", "/servers/{server_id}/members/@me", Auth::bearer, [&ctx](Call& c) {
        Id server = member_server(ctx, c.id("server_id", "Сервер не найден"), c.user);
        // Same partial-update rule as the server edit, and only for the caller's own profile: null
        // or blank nickname or avatar_url is stored as null.
        json p = ctx.store.member_profile(server, c.user);
        if (c.body.contains("nickname")) {
            auto n = nullable_text(c.body, "nickname", 32);
            p["nickname"] = n && !trim(*n).empty() ? json(trim(*n)) : json(nullptr);
        }
        if (c.body.contains("avatar_url")) {
            auto a = nullable_text(c.body, "avatar_url", 2048);
            p["avatar_url"] = a && !trim(*a).empty() ? json(trim(*a)) : json(nullptr);
        }
        ctx.store.update_member_profile(server, c.user, p);
        return ok(ctx.store.member_profile(server, c.user));
    });

    route(router, ctx, "PUT", "/servers/{server_id}/members/{user_id}/roles/{role_id}", Auth::bearer,
          [&ctx](Call& c) {
              // Checked in order: ownership, then membership of the user, then the role; the first
              // failure stops the call.
              Id server = owned_server(ctx, c.id("server_id", "Сервер не найден"), c.user, kOwnerOnly);
              Id member = server_member(ctx, server, c);
              ctx.store.assign_role(server, member, server_role(ctx, server, c));
              return no_content();
          });

    route(router, ctx, "DELETE", "/servers/{server_id}/members/{user_id}/roles/{role_id}", Auth::bearer,
          [&ctx](Call& c) {
              Id server = owned_server(ctx, c.id("server_id", "Сервер не найден"), c.user, kOwnerOnly);
              Id member = server_member(ctx, server, c);
              ctx.store.remove_role(server, member, server_role(ctx, server, c));
              return no_content();
          });

    route(router, ctx, "PATCH", "/servers/{server_id}/members/{user_id}/voice-state", Auth::bearer,
          [&ctx](Call& c) {
              // Only the owner sets a member's server mute and deafen.
              Id server = owned_server(ctx, c.id("server_id", "Сервер не найден"), c.user, kOwnerOnly);
              Id member = server_member(ctx, server, c);
              // The member's current flags are found by scanning the member list for the matching
              // user_id text.
              json current;
              for (const auto& m : ctx.store.members(server))
                  if (m["user_id"] == store::id_text(member)) current = m;
              // A flag missing from the body keeps its current value, so {"server_muted": true}
              // leaves deafening as it was.
              bool muted = c.body.contains("server_muted") ? boolean(c.body, "server_muted")
                                                           : current["server_muted"].get<bool>();
              bool deafened = c.body.contains("server_deafened") ? boolean(c.body, "server_deafened")
                                                                 : current["server_deafened"].get<bool>();
              ctx.store.set_voice_state(server, member, muted, deafened);
              return no_content();
          });

    route(router, ctx, "POST", "/servers/{server_id}/invites", Auth::bearer, [&ctx](Call& c) {
        // Any member, not only the owner, may create an invite.
        Id server = member_server(ctx, c.id("server_id", "Сервер не найден"), c.user);
        auto code = auth::random_token(6);
        ctx.store.create_invite(code, server, c.user, ctx.now_ms());
        return ok({{"code", code}});
    });

    route(router, ctx, "POST", "/invites/{code}/join", Auth::bearer, [&ctx](Call& c) {
        auto code = trim(c.param("code"));
        // A code longer than 64 is refused without a store lookup; any code the store does not
        // resolve to a server gets the same 404.
        auto server = code.size() > 64 ? std::nullopt : ctx.store.invite_server(code);
        if (!server) fail(404, "Приглашение недействительно или устарело");
        // The join adds the caller at the current time, and the answer is the server record.
        ctx.store.add_member(*server, c.user, ctx.now_ms());
        return ok(*ctx.store.server(*server));
    });
}

}  // namespace zelvo::handlers
