// Friend requests, friends, online friends and blocks.
#include "handlers/routes.h"

namespace zelvo::handlers {

namespace {
/// The user a friend request names by `email`, `username` ("name#tag") or `user_id`.
Id request_target(Context& ctx, const json& body, Id user) {
    // Only the first key present is used, in the order user_id, username, email; a lookup that
    // finds nobody leaves this empty, and the check at the end turns that into one 404.
    std::optional<Id> target;
    if (body.contains("user_id")) {
        // A malformed id yields no value, and an id that parses but names no user is dropped as
        // well, so both end in the same 404 as an unknown name.
        target = store::parse_id(text(body, "user_id", 32));
        if (target && !ctx.store.user_exists(*target)) target.reset();
    } else if (body.contains("username")) {
        auto full = trim(text(body, "username", 40));
        // The last '#' splits, so "a#b#1234" gives the name "a#b" and the tag "1234"; no '#' at
        // all, or a leading one with no name, is refused with 400.
        auto hash = full.rfind('#');
        if (hash == std::string::npos || hash == 0) fail(400, "Укажите имя в формате имя#0000");
        target = ctx.store.user_by_tag(trim(full.substr(0, hash)), full.substr(hash + 1));
    } else if (body.contains("email")) {
        // Each lookup by address is counted, so that addresses cannot be tried in bulk, and
        // every refusal reads the same: unknown, unconfirmed or blocked either way.
        auto email = trim(text(body, "email", 254));
        auto key = store::id_text(user);
        if (auto wait = ctx.limits.email_lookups.wait_ms(key, ctx.now_ms()); wait > 0)
            too_many_attempts(wait);
        // Attempts are keyed by the caller's id and recorded for every lookup past the wait,
        // whether or not the address belongs to anyone.
        ctx.limits.email_lookups.take(key, ctx.now_ms());
        auto account = ctx.store.auth_by_email(email);
        if (account && account->verified && !ctx.store.blocked_either_way(user, account->id))
            target = account->id;
    } else {
        fail(400, "Укажите e-mail, имя#тег или id пользователя");
    }
    if (!target) fail(404, "Пользователь не найден");
    return *target;
}
}  // namespace

void add_friend_routes(http::Router& router, Context& ctx) {
    route(router, ctx, "GET", "/users/@me/friends", Auth::bearer,
          [&ctx](Call& c) { return ok(ctx.store.friends(c.user)); });

    // A friend is listed only while the hub reports them online and their stored presence status
    // is not "offline"; the answer holds id strings, not full records.
    route(router, ctx, "GET", "/users/@me/friends/online", Auth::bearer, [&ctx](Call& c) {
        json out = json::array();
        for (Id f : ctx.store.friend_ids(c.user))
            if (ctx.hub.is_online(f) && ctx.store.presence(f).status != "offline")
                out.push_back(store::id_text(f));
        return ok(out);
    });

    route(router, ctx, "GET", "/users/@me/friend-requests", Auth::bearer,
          [&ctx](Call& c) { return ok(ctx.store.friend_requests(c.user)); });

    route(router, ctx, "POST", "/users/@me/friend-requests", Auth::bearer, [&ctx](Call& c) {
        Id target = request_target(ctx, c.body, c.user);
        if (target == c.user) fail(400, "Нельзя добавить в друзья самого себя");
        // Because of this order, a pair with a block in either direction gets 403 before anything
        // about friendship or pending requests shows.
        if (ctx.store.blocked_either_way(c.user, target))
            fail(403, "Нельзя отправить заявку этому пользователю");
        if (ctx.store.are_friends(c.user, target)) fail(409, "Вы уже друзья");
        // Both directions are checked: when the target has already asked the caller, an opposite
        // request is refused with 409 rather than created.
        if (ctx.store.request_between(c.user, target)) fail(409, "Заявка уже отправлена");
        if (ctx.store.request_between(target, c.user))
            fail(409, "Этот пользователь уже отправил вам заявку — примите её");
        Id request = ctx.store.create_friend_request(c.user, target, ctx.now_ms());
        return ok(*ctx.store.friend_request(request));
    });

    route(router, ctx, "POST", "/users/@me/friend-requests/{request_id}/accept", Auth::bearer,
          [&ctx](Call& c) {
              Id id = c.id("request_id", "Заявка не найдена");
              auto request = ctx.store.friend_request(id);
              // Only the recipient may accept; the requester, or anyone else, gets the same 404 as
              // an unknown id.
              if (!request || (*request)["recipient_id"] != store::id_text(c.user))
                  fail(404, "Заявка не найдена");
              // The other party is the stored requester; the answer is the caller's friend list
              // after make_friends.
              ctx.store.make_friends(c.user, *store::parse_id((*request)["requester_id"].get<std::string>()));
              return ok(ctx.store.friends(c.user));
          });

    route(router, ctx, "DELETE", "/users/@me/friend-requests/{request_id}", Auth::bearer, [&ctx](Call& c) {
        Id id = c.id("request_id", "Заявка не найдена");
        auto request = ctx.store.friend_request(id);
        auto me = store::id_text(c.user);
        // Either party may delete a request, recipient or requester; the answer is the caller's
        // request list afterwards.
        if (!request || ((*request)["recipient_id"] != me && (*request)["requester_id"] != me))
            fail(404, "Заявка не найдена");
        ctx.store.delete_friend_request(id);
        return ok(ctx.store.friend_requests(c.user));
    });

    route(router, ctx, "DELETE", "/users/@me/friends/{user_id}", Auth::bearer, [&ctx](Call& c) {
        Id other = c.id("user_id", "Пользователь не найден");
        // The id is not checked against the friend list here; the answer is the caller's friend
        // list after the call either way.
        ctx.store.remove_friend(c.user, other);
        return ok(ctx.store.friends(c.user));
    });

    route(router, ctx, "GET", "/users/@me/blocks", Auth::bearer,
          [&ctx](Call& c) { return ok(ctx.store.blocks(c.user)); });

    route(router, ctx, "POST", "/users/@me/blocks/{user_id}", Auth::bearer, [&ctx](Call& c) {
        Id other = c.id("user_id", "Пользователь не найден");
        // Self is refused before the existence check, so the caller's own id gets 400 rather than
        // 404.
        if (other == c.user) fail(400, "Нельзя заблокировать самого себя");
        if (!ctx.store.user_exists(other)) fail(404, "Пользователь не найден");
        ctx.store.block(c.user, other);
        return ok(ctx.store.blocks(c.user));
    });

    route(router, ctx, "DELETE", "/users/@me/blocks/{user_id}", Auth::bearer, [&ctx](Call& c) {
        Id other = c.id("user_id", "Пользователь не найден");
        ctx.store.unblock(c.user, other);
        return ok(ctx.store.blocks(c.user));
    });
}

}  // namespace zelvo::handlers
