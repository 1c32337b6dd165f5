/*
 * Fills a store once with demonstration content: two verified users who are friends, a server both
 * belong to with text, category and voice channels, a few timed messages with a pin and a
 * reaction, and a direct conversation. Returns false without writing anything when the first demo
 * account already exists or the store reports that the seeded flag was already set.
 */
#include "seed.h"

namespace zelvo {

bool seed_demo(store::Store& store, auth::PasswordCost cost, std::int64_t now) {
    // The account check comes first, so the flag is not claimed when the account already exists.
    if (store.auth_by_email("anna@demo.zelvo") || !store.set_flag_once("demo_seeded")) return false;
    // Hashed once and shared by both accounts.
    auto hash = auth::hash_password(kDemoPassword, cost);
    store::Id anna = store.create_user("anna", "0001", "anna@demo.zelvo", hash, now);
    store::Id boris = store.create_user("boris", "0002", "boris@demo.zelvo", hash, now);
    store.verify_user(anna);
    store.verify_user(boris);
    store.make_friends(anna, boris);

    store::Id server = store.create_server(anna, "Зельво Демо", now);
    store.update_server(server, {{"name", "Зельво Демо"},
                                 {"description", "Демонстрационный сервер для знакомства с клиентом"},
                                 {"icon_url", nullptr},
                                 {"banner_url", nullptr}});
    store.add_member(server, boris, now);
    // The opening messages go to the first channel the owner can see on the new server, found by
    // reading back its string id.
    store::Id general = *store::parse_id(store.visible_channels(server, anna)[0]["id"].get<std::string>());
    store::Id news = store.create_channel(server, "новости", "text", std::nullopt);
    auto news_info = *store.channel(news);
    news_info.topic = "Анонсы и обновления";
    store.update_channel(news_info);
    store.create_channel(server, "Голосовые", "category", std::nullopt);
    store.create_channel(server, "Лобби", "voice", std::nullopt);

    // Messages start an hour back and each is five minutes later, so the four land 55, 50, 45 and
    // 40 minutes before now.
    auto t = now - 60 * 60 * 1000;
    auto post = [&](store::Id channel, store::Id author, const char* text) {
        t += 5 * 60 * 1000;
        return store.create_message(channel, author, text, std::nullopt, {}, t);
    };
    store::Id hello = post(general, anna, "Привет! Это демонстрационный сервер **Зельво**.");
    post(general, boris, "Привет, Анна! Всё работает: сообщения, реакции и закрепы.");
    post(general, anna, "Попробуй `код`, *курсив* и упоминание @boris.");
    post(news, anna, "Добро пожаловать! Здесь будут новости сервера.");
    store.pin(hello);
    store.add_reaction(hello, boris, "👍");

    store::Id dm = store.create_direct_dm(anna, boris, now);
    store.add_dm_message(dm, boris, "Привет! Это личные сообщения.", now);
    return true;
}

}  // namespace zelvo
