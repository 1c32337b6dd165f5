// Direct and group conversations and their messages. New conversations and messages are
// pushed to the conversation's members, and to nobody else.
#include "handlers/routes.h"

namespace zelvo::handlers {

namespace {
// A bad id and a conversation the caller is not in give the same 404, so a non-member cannot tell
// whether it exists.
Id conversation(Context& ctx, const Call& c) {
    Id dm = c.id("dm_id", "Беседа не найдена");
    if (!ctx.store.in_dm(dm, c.user)) fail(404, "Беседа не найдена");
    return dm;
}

/// Tells the members of a new conversation other than its creator about it, each with the
/// record their own list shows.
void publish_new_conversation(Context& ctx, Id dm, Id creator) {
    // Each member gets dm(dm, member), the record as it appears in their own list. Members with no
    // record are skipped. The creator is left out because they get the record in the response.
    for (Id member : ctx.store.dm_member_ids(dm))
        if (member != creator)
            if (auto record = ctx.store.dm(dm, member)) ctx.publish({member}, "dm.create", {{"dm", *record}});
}
}  // namespace

void add_dm_routes(http::Router& router, Context& ctx) {
    route(router, ctx, "GET", "/users/@me/dms", Auth::bearer,
          [&ctx](Call& c) { return ok(ctx.store.dms(c.user)); });

    route(router, ctx, "POST", "/users/@me/dms", Auth::bearer, [&ctx](Call& c) {
        auto friend_id = store::parse_id(text(c.body, "friend_id", 32));
        // An unparsable id and a user who is not a friend both get 403.
        if (!friend_id || !ctx.store.are_friends(c.user, *friend_id))
            fail(403, "Личные сообщения доступны только между друзьями");
        // An existing direct conversation is returned and nobody is notified, so repeated calls
        // never create a second one.
        if (auto existing = ctx.store.direct_dm(c.user, *friend_id))
            return ok(*ctx.store.dm(*existing, c.user));
        Id id = ctx.store.create_direct_dm(c.user, *friend_id, ctx.now_ms());
        publish_new_conversation(ctx, id, c.user);
        return ok(*ctx.store.dm(id, c.user));
    });

    route(router, ctx, "POST", "/users/@me/group-dms", Auth::bearer, [&ctx](Call& c) {
        auto name = nullable_text(c.body, "name", 100);
        // A null or blank name means an unnamed group; any other name is stored trimmed.
        if (name && trim(*name).empty()) name.reset();
        if (name) name = trim(*name);
        if (!c.body.contains("member_ids") || !c.body["member_ids"].is_array())
            fail(400, "Поле member_ids должно быть списком id");
        const auto& list = c.body["member_ids"];
        if (list.empty()) fail(400, "Выберите хотя бы одного друга");
        // At most 9 other members, which makes 10 with the creator.
        if (list.size() > 9) fail(400, "В группе может быть не больше 10 участников");
        std::vector<Id> members;
        // Every entry is checked before create_group_dm, so one bad or non-friend id fails the
        // whole call and nothing is created. The caller's own id is skipped instead of refused.
        for (const auto& v : list) {
            auto id = v.is_string() ? store::parse_id(v.get<std::string>()) : std::nullopt;
            if (!id) fail(400, "Поле member_ids должно быть списком id");
            if (*id == c.user) continue;
            if (!ctx.store.are_friends(c.user, *id)) fail(403, "В группу можно добавить только друзей");
            members.push_back(*id);
        }
        Id id = ctx.store.create_group_dm(c.user, name, members, ctx.now_ms());
        publish_new_conversation(ctx, id, c.user);
        return ok(*ctx.store.dm(id, c.user));
    });

    route(router, ctx, "GET", "/users/@me/dms/{dm_id}/messages", Auth::bearer,
          [&ctx](Call& c) { return ok(ctx.store.dm_messages(conversation(ctx, c))); });

    route(router, ctx, "POST", "/users/@me/dms/{dm_id}/messages", Auth::bearer, [&ctx](Call& c) {
        Id dm = conversation(ctx, c);
        auto content = text(c.body, "content", 4000);
        // Whitespace-only content is refused, but accepted content is stored untrimmed.
        if (trim(content).empty()) fail(400, "Сообщение пустое");
        auto record = *ctx.store.dm(dm, c.user);
        // Only a direct conversation with a friend_id is checked for blocks; group messages skip
        // this check.
        if (record["kind"] == "dm" && record.contains("friend_id")) {
            Id other = *store::parse_id(record["friend_id"].get<std::string>());
            if (ctx.store.blocked_either_way(c.user, other))
                fail(403, "Нельзя отправить сообщение этому пользователю");
        }
        json message = ctx.store.add_dm_message(dm, c.user, content, ctx.now_ms());
        // The sender too: their other devices show the conversation as well.
        ctx.publish(ctx.store.dm_member_ids(dm), "dm.message.create", {{"message", message}});
        return ok(message);
    });
}

}  // namespace zelvo::handlers
