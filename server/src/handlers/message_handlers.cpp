// Channel messages: listing, sending (slow mode, replies, attachments), editing, deleting,
// pins and reactions. Changes are pushed to everyone who may see the channel.
#include "handlers/access.h"
#include "handlers/routes.h"
#include "store/clock.h"

namespace zelvo::handlers {

namespace {
// kPageSize is the default limit for the newest page and kHistoryPage the default for
// before/around pages; a caller's limit for either is capped at kHistoryPageMax.
constexpr int kPageSize = 100;    ///< the plain list: the latest messages
constexpr int kHistoryPage = 50;  ///< pages before or around a message, by default
constexpr int kHistoryPageMax = 100;
constexpr std::size_t kMaxContent = 4000;
// The refusal text in attachments() repeats this number, so the two must change together.
constexpr std::size_t kMaxAttachments = 10;

// Matches the type's leading part including the slash, so "image/png" gives "image",
// "application/pdf" gives "file", and a type such as "imagex/y" is not taken as an image.
std::string expected_kind(const std::string& content_type) {
    for (const char* k : {"image", "video", "audio"})
        if (content_type.rfind(std::string(k) + "/", 0) == 0) return k;
    return "file";
}

// An absent or null attachments member gives an empty list; otherwise it must be an array of at
// most kMaxAttachments objects, and one bad entry refuses the whole message.
std::vector<store::Attachment> attachments(const json& body) {
    std::vector<store::Attachment> out;
    if (!body.contains("attachments") || body["attachments"].is_null()) return out;
    const auto& list = body["attachments"];
    if (!list.is_array()) fail(400, "Поле attachments должно быть списком");
    if (list.size() > kMaxAttachments) fail(400, "Не больше 10 вложений в одном сообщении");
    for (const auto& a : list) {
        if (!a.is_object()) fail(400, "Описание вложения должно быть объектом");
        store::Attachment item;
        item.file_name = text(a, "file_name", 255);
        if (trim(item.file_name).empty()) fail(400, "У вложения нет имени файла");
        item.content_type = text(a, "content_type", 255);
        // An empty type falls back to plain bytes, which expected_kind then classes as "file".
        if (item.content_type.empty()) item.content_type = "application/octet-stream";
        // Size must lie between 1 byte and 2^40 bytes.
        item.size_bytes = integer(a, "size_bytes", 1, std::int64_t{1} << 40);
        item.storage_url = text(a, "storage_url", 2048);
        // The kind is optional; when given it must equal the one derived from the type, so
        // "video/mp4" with kind "image" is refused with 400.
        item.kind = a.contains("kind") ? text(a, "kind", 16) : expected_kind(item.content_type);
        if (item.kind != expected_kind(item.content_type))
            fail(400, "Вид вложения не соответствует его типу");
        out.push_back(std::move(item));
    }
    return out;
}

// Used by editing, where the text itself must be non-blank; creating a message allows blank text
// when it carries attachments.
std::string content_of(const json& body) {
    auto content = text(body, "content", kMaxContent);
    if (trim(content).empty()) fail(400, "Сообщение пустое");
    return content;
}

/// The path's message and channel, when the message is in that channel and the caller may see it.
std::pair<Id, store::ChannelInfo> message_and_channel(Context& ctx, const Call& c) {
    // visible_message checks that the caller may see the message; its channel is then compared as
    // text with the path's raw channel_id, so a message of another channel gets the same 404 as an
    // unknown one.
    auto [message, channel] = visible_message(ctx, c.id("message_id", "Сообщение не найдено"), c.user);
    if (store::id_text(channel.id) != c.param("channel_id")) fail(404, "Сообщение не найдено");
    return {message.id, channel};
}

Id message_in_channel(Context& ctx, const Call& c) { return message_and_channel(ctx, c).first; }

/// The id of a message of `channel` named by a query member; 404 when it is not one.
Id anchor_message(Context& ctx, const store::ChannelInfo& channel, const std::string& value) {
    // A malformed id, an unknown message and a message of another channel all end in the same 404.
    auto id = store::parse_id(value);
    auto info = id ? ctx.store.message_info(*id) : std::nullopt;
    if (!info || info->channel_id != channel.id) fail(404, "Сообщение не найдено");
    return info->id;
}

/// Tells everyone who may see the channel how the message's reactions stand now. Each
/// reader's `reacted_by_me` is their own: readers who reacted get a list of their own, the
/// rest share one.
void publish_reactions(Context& ctx, const store::ChannelInfo& channel, Id message) {
    // views holds one list per reactor in reactors and the shared list for everyone else in
    // others.
    auto views = ctx.store.reaction_views(message);
    json d = {{"channel_id", store::id_text(channel.id)}, {"message_id", store::id_text(message)}};
    std::vector<Id> others;
    for (Id user : ctx.store.channel_audience(channel)) {
        auto own = views.reactors.find(user);
        if (own == views.reactors.end()) {
            others.push_back(user);
            continue;
        }
        // Each reactor's list is moved into d and published at once, then d is reused for the next
        // reader and finally for the shared list.
        d["reactions"] = std::move(own->second);
        ctx.publish({user}, "message.reactions", d);
    }
    d["reactions"] = std::move(views.others);
    ctx.publish(others, "message.reactions", d);
}

/// The path's emoji, or nullopt for `_` (all emoji).
std::optional<std::string> emoji_param(const Call& c) {
    // "_" in the path stands for all emoji; otherwise the emoji is capped at 64 bytes of the raw
    // string.
    const auto& e = c.param("emoji");
    if (e == "_") return std::nullopt;
    if (e.size() > 64) fail(400, "Слишком длинная реакция");
    return e;
}
}  // namespace

void add_message_routes(http::Router& router, Context& ctx) {
    route(router, ctx, "GET", "/channels/{channel_id}/messages", Auth::bearer, [&ctx](Call& c) {
        auto ch = visible_channel(ctx, c.id("channel_id", "Канал не найден"), c.user);
        if (ch.channel_type == "category") fail(400, "В категории нет сообщений");
        const auto& query = c.request.query;
        // before and around are exclusive; with neither, the newest page is returned.
        bool before = query.contains("before"), around = query.contains("around");
        if (before && around) fail(400, "Укажите только один из параметров before и around");
        if (!before && !around) {
            // The newest page: what the reader opens the channel with, so it is read now.
            int limit = static_cast<int>(query_integer(c, "limit", 1, kHistoryPageMax, kPageSize));
            // Only this branch marks the channel read; pages further back leave the read state
            // alone.
            ctx.store.mark_read(c.user, ch.id);
            return ok(ctx.store.latest_messages(ch.id, limit));
        }
        int limit = static_cast<int>(query_integer(c, "limit", 1, kHistoryPageMax, kHistoryPage));
        // at() cannot miss here, since the branch above returned unless one of the two keys is
        // present.
        Id anchor = anchor_message(ctx, ch, query.at(before ? "before" : "around"));
        return ok(before ? ctx.store.messages_before(ch.id, anchor, limit)
                         : ctx.store.messages_around(ch.id, anchor, limit));
    });

    route(router, ctx, "POST", "/channels/{channel_id}/messages", Auth::bearer, [&ctx](Call& c) {
        auto ch = visible_channel(ctx, c.id("channel_id", "Канал не найден"), c.user);
        if (ch.channel_type == "category") fail(400, "В категорию нельзя писать");
        // Attachments are checked before the text, so a malformed attachment list fails first even
        // when the text is blank.
        auto files = attachments(c.body);
        auto content = text(c.body, "content", kMaxContent);
        if (trim(content).empty() && files.empty()) fail(400, "Сообщение пустое");
        // The nonce is only checked for type and length (at most 64); its value is not used here.
        if (c.body.contains("client_nonce") && !c.body["client_nonce"].is_null())
            text(c.body, "client_nonce", 64);
        std::optional<Id> reply;
        // A reply must name a message of this same channel; a malformed id, an unknown message or
        // one elsewhere all give 400.
        if (auto r = nullable_text(c.body, "reply_to_message_id", 32)) {
            reply = store::parse_id(*r);
            auto target = reply ? ctx.store.message_info(*reply) : std::nullopt;
            if (!target || target->channel_id != ch.id)
                fail(400, "Сообщение, на которое вы отвечаете, не найдено");
        }
        auto now = ctx.now_ms();
        // The server owner is exempt. With slow mode 10 s and a last post 3500 ms ago, wait_ms is
        // 10000 - 3500 = 6500, reported as (6500 + 999) / 1000 = 7 seconds, rounded up so the
        // client does not retry too early.
        if (ch.slowmode_seconds > 0 && ctx.store.server_owner(ch.server_id) != c.user) {
            // Without an earlier post by this user in the channel there is no wait.
            if (auto last = ctx.store.last_post_ms(ch.id, c.user)) {
                auto wait_ms = ch.slowmode_seconds * 1000 - (now - *last);
                if (wait_ms > 0)
                    fail(429, "Медленный режим: следующее сообщение можно отправить через " +
                                  std::to_string((wait_ms + 999) / 1000) + " с");
            }
        }
        // The stored record is read back by id, so the published event and the answer carry the
        // same data.
        Id id = ctx.store.create_message(ch.id, c.user, content, reply, files, now);
        json message = ctx.store.message(id);
        ctx.publish(ctx.store.channel_audience(ch), "message.create", {{"message", message}});
        return ok(message);
    });

    route(router, ctx, "PATCH", "/messages/{message_id}", Auth::bearer, [&ctx](Call& c) {
        auto [message, channel] = visible_message(ctx, c.id("message_id", "Сообщение не найдено"), c.user);
        // Only the author may edit, the server owner included.
        if (message.author_id != c.user) fail(403, "Изменять можно только свои сообщения");
        ctx.store.edit_message(message.id, content_of(c.body), ctx.now_ms());
        json record = ctx.store.message(message.id);
        ctx.publish(ctx.store.channel_audience(channel), "message.update", {{"message", record}});
        return ok(record);
    });

    route(router, ctx, "DELETE", "/messages/{message_id}", Auth::bearer, [&ctx](Call& c) {
        auto [message, channel] = visible_message(ctx, c.id("message_id", "Сообщение не найдено"), c.user);
        // Deleting is open to the author and to the server owner.
        if (message.author_id != c.user && ctx.store.server_owner(channel.server_id) != c.user)
            fail(403, "Удалять можно только свои сообщения");
        // The record is taken before delete_message runs and then given a deleted_at stamp; that
        // copy is what the audience receives, while the caller gets 204.
        json record = ctx.store.message(message.id);
        ctx.store.delete_message(message.id);
        record["deleted_at"] = store::iso_time(ctx.now_ms());
        ctx.publish(ctx.store.channel_audience(channel), "message.delete", {{"message", record}});
        return no_content();
    });

    route(router, ctx, "GET", "/channels/{channel_id}/pins", Auth::bearer, [&ctx](Call& c) {
        auto ch = visible_channel(ctx, c.id("channel_id", "Канал не найден"), c.user);
        return ok(ctx.store.pins(ch.id));
    });

    route(router, ctx, "PUT", "/channels/{channel_id}/messages/{message_id}/pin", Auth::bearer,
          [&ctx](Call& c) {
              // Pinning needs only that the caller can see the message in the path's channel; no
              // author or owner check follows.
              auto [message, ch] = message_and_channel(ctx, c);
              json pinned = ctx.store.pin(message);
              ctx.publish(ctx.store.channel_audience(ch), "message.pin", {{"pinned_message", pinned}});
              return ok(pinned);
          });

    route(router, ctx, "DELETE", "/channels/{channel_id}/messages/{message_id}/pin", Auth::bearer,
          [&ctx](Call& c) {
              auto [message, ch] = message_and_channel(ctx, c);
              // The event goes out only when unpin reports a change; the caller gets 204 either
              // way.
              if (ctx.store.unpin(message)) {
                  ctx.publish(
                      ctx.store.channel_audience(ch), "message.unpin",
                      {{"channel_id", store::id_text(ch.id)}, {"message_id", store::id_text(message)}});
              }
              return no_content();
          });

    route(router, ctx, "GET", "/channels/{channel_id}/messages/{message_id}/reactions/{emoji}", Auth::bearer,
          [&ctx](Call& c) {
              Id message = message_in_channel(ctx, c);
              auto emoji = emoji_param(c);
              // The full list is built for the caller; with a single emoji it is filtered by
              // emoji_name, so an unused emoji gives an empty array.
              json all = ctx.store.reactions(message, c.user);
              if (!emoji) return ok(all);
              json one = json::array();
              for (auto& r : all)
                  if (r["emoji_name"] == *emoji) one.push_back(r);
              return ok(one);
          });

    route(router, ctx, "GET", "/channels/{channel_id}/messages/{message_id}/reactions/{emoji}/users",
          Auth::bearer, [&ctx](Call& c) {
              Id message = message_in_channel(ctx, c);
              return ok(ctx.store.reaction_users(message, emoji_param(c)));
          });

    route(router, ctx, "PUT", "/channels/{channel_id}/messages/{message_id}/reactions/{emoji}", Auth::bearer,
          [&ctx](Call& c) {
              auto [message, channel] = message_and_channel(ctx, c);
              auto emoji = emoji_param(c);
              // Adding needs one real emoji, so "_" and blank text are refused here, whereas
              // removal passes "_" on as nullopt.
              if (!emoji || trim(*emoji).empty()) fail(400, "Укажите эмодзи реакции");
              // Readers are told only when add_reaction reports a change; the caller always gets
              // their own current view.
              if (ctx.store.add_reaction(message, c.user, *emoji)) publish_reactions(ctx, channel, message);
              return ok(ctx.store.reactions(message, c.user));
          });

    route(router, ctx, "DELETE", "/channels/{channel_id}/messages/{message_id}/reactions/{emoji}",
          Auth::bearer, [&ctx](Call& c) {
              auto [message, channel] = message_and_channel(ctx, c);
              // With "_" the nullopt reaches remove_reaction, and the audience is told only when
              // it reports a change.
              if (ctx.store.remove_reaction(message, c.user, emoji_param(c)))
                  publish_reactions(ctx, channel, message);
              return ok(ctx.store.reactions(message, c.user));
          });

    add_search_routes(router, ctx);
}

}  // namespace zelvo::handlers
