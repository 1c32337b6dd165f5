// Search across the whole history of a channel, or of every channel of a server the
// caller may read. The work per request is bounded by the page size, the length of the
// text and the number of its words.
#include "handlers/access.h"
#include "handlers/routes.h"

namespace zelvo::handlers {

namespace {
constexpr int kSearchPage = 25;
constexpr int kSearchPageMax = 50;
constexpr std::size_t kMaxSearchChars = 200;
constexpr std::size_t kMaxSearchWords = 10;

/// The page of `channels` the call's text, `before` and `limit` ask for.
json search(Context& ctx, const Call& c, const std::vector<Id>& channels) {
    const auto& query = c.request.query;
    auto q = query.find("q");
    std::string text = q == query.end() ? std::string() : trim(q->second);
    if (text.empty()) fail(400, "Введите текст для поиска");
    if (char_count(text) > kMaxSearchChars)
        fail(400, "Запрос для поиска длиннее " + std::to_string(kMaxSearchChars) + " символов");
    auto words = store::search_words(text);
    if (words.size() > kMaxSearchWords)
        fail(400, "В запросе для поиска больше " + std::to_string(kMaxSearchWords) + " слов");
    int limit = static_cast<int>(query_integer(c, "limit", 1, kSearchPageMax, kSearchPage));
    std::optional<Id> before;
    if (auto b = query.find("before"); b != query.end()) {
        // Only a bound: the message it names may have been deleted since the last page.
        before = store::parse_id(b->second);
        if (!before) fail(400, "Параметр before должен быть id сообщения");
    }
    return ctx.store.search_messages(channels, words, before, limit);
}
}  // namespace

void add_search_routes(http::Router& router, Context& ctx) {
    route(router, ctx, "GET", "/channels/{channel_id}/messages/search", Auth::bearer, [&ctx](Call& c) {
        auto ch = visible_channel(ctx, c.id("channel_id", "Канал не найден"), c.user);
        return ok(search(ctx, c, {ch.id}));
    });

    route(router, ctx, "GET", "/servers/{server_id}/messages/search", Auth::bearer, [&ctx](Call& c) {
        Id server = member_server(ctx, c.id("server_id", "Сервер не найден"), c.user);
        std::vector<Id> channels;
        for (const auto& ch : ctx.store.visible_channels(server, c.user))
            channels.push_back(*store::parse_id(ch["id"].get<std::string>()));
        return ok(search(ctx, c, channels));
    });
}

}  // namespace zelvo::handlers
