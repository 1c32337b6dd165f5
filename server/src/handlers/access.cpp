/*
 * Guards that turn an id into something the user may act on, or throw through fail.
 * visible_message looks up the message and then its channel, and it gives the same 404 text
 * whether the message is missing or hidden, so the two cases look alike.
 */
#include "handlers/access.h"

namespace zelvo::handlers {

Id member_server(Context& ctx, Id server, Id user) {
    if (!ctx.store.is_member(server, user)) fail(404, "Сервер не найден");
    return server;
}

Id owned_server(Context& ctx, Id server, Id user, const char* refusal) {
    member_server(ctx, server, user);
    // Membership is checked first, so a non-member gets 404 rather than the 403 meant for members.
    if (ctx.store.server_owner(server) != user) fail(403, refusal);
    return server;
}

store::ChannelInfo visible_channel(Context& ctx, Id channel, Id user) {
    auto c = ctx.store.channel(channel);
    if (!c || !ctx.store.can_see(*c, user)) fail(404, "Канал не найден");
    return *c;
}

std::pair<store::MessageInfo, store::ChannelInfo> visible_message(Context& ctx, Id message, Id user) {
    auto m = ctx.store.message_info(message);
    if (!m) fail(404, "Сообщение не найдено");
    auto c = ctx.store.channel(m->channel_id);
    if (!c || !ctx.store.can_see(*c, user)) fail(404, "Сообщение не найдено");
    return {*m, *c};
}

}  // namespace zelvo::handlers
