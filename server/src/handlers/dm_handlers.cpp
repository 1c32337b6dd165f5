// Direct and group conversations and their messages.
#include "handlers/routes.h"

namespace zelvo::handlers {

namespace {
Id conversation(Context& ctx, const Call& c) {
    Id dm = c.id("dm_id", "Беседа не найдена");
    if (!ctx.store.in_dm(dm, c.user)) fail(404, "Беседа не найдена");
    return dm;
}
}  // namespace

void add_dm_routes(http::Router& router, Context& ctx) {
    route(router, ctx, "GET", "/users/@me/dms", Auth::bearer,
          [&ctx](Call& c) { return ok(ctx.store.dms(c.user)); });

    route(router, ctx, "POST", "/users/@me/dms", Auth::bearer, [&ctx](Call& c) {
        auto friend_id = store::parse_id(text(c.body, "friend_id", 32));
        if (!friend_id || !ctx.store.are_friends(c.user, *friend_id))
            fail(403, "Личные сообщения доступны только между друзьями");
        auto dm = ctx.store.direct_dm(c.user, *friend_id);
        Id id = dm ? *dm : ctx.store.create_direct_dm(c.user, *friend_id, ctx.now_ms());
        return ok(*ctx.store.dm(id, c.user));
    });

    route(router, ctx, "POST", "/users/@me/group-dms", Auth::bearer, [&ctx](Call& c) {
        auto name = nullable_text(c.body, "name", 100);
        if (name && trim(*name).empty()) name.reset();
        if (name) name = trim(*name);
        if (!c.body.contains("member_ids") || !c.body["member_ids"].is_array())
            fail(400, "Поле member_ids должно быть списком id");
        const auto& list = c.body["member_ids"];
        if (list.empty()) fail(400, "Выберите хотя бы одного друга");
        if (list.size() > 9) fail(400, "В группе может быть не больше 10 участников");
        std::vector<Id> members;
        for (const auto& v : list) {
            auto id = v.is_string() ? store::parse_id(v.get<std::string>()) : std::nullopt;
            if (!id) fail(400, "Поле member_ids должно быть списком id");
            if (*id == c.user) continue;
            if (!ctx.store.are_friends(c.user, *id)) fail(403, "В группу можно добавить только друзей");
            members.push_back(*id);
        }
        Id id = ctx.store.create_group_dm(c.user, name, members, ctx.now_ms());
        return ok(*ctx.store.dm(id, c.user));
    });

    route(router, ctx, "GET", "/users/@me/dms/{dm_id}/messages", Auth::bearer,
          [&ctx](Call& c) { return ok(ctx.store.dm_messages(conversation(ctx, c))); });

    route(router, ctx, "POST", "/users/@me/dms/{dm_id}/messages", Auth::bearer, [&ctx](Call& c) {
        Id dm = conversation(ctx, c);
        auto content = text(c.body, "content", 4000);
        if (trim(content).empty()) fail(400, "Сообщение пустое");
        auto record = *ctx.store.dm(dm, c.user);
        if (record["kind"] == "dm" && record.contains("friend_id")) {
            Id other = *store::parse_id(record["friend_id"].get<std::string>());
            if (ctx.store.blocked_either_way(c.user, other))
                fail(403, "Нельзя отправить сообщение этому пользователю");
        }
        return ok(ctx.store.add_dm_message(dm, c.user, content, ctx.now_ms()));
    });
}

}  // namespace zelvo::handlers
