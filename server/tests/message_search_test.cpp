// Search across a channel's or a server's whole history: matching, safety of the query
// text, paging, access, bounds, and the index following every change of the messages.
#include <cctype>

#include "api_fixture.h"
#include "store/migrations.h"

namespace zelvo::testing {
namespace {

using Contents = std::vector<std::string>;

// Fixture for the search tests. Before each test the owner has made a server with one channel and
// the member has joined it. The helpers below send a search as whichever account is passed to
// them.
class MessageSearch : public ApiTest {
protected:
    void SetUp() override {
        owner = signup("owner");
        member = signup("member");
        std::tie(server, channel) = make_server(owner);
        join(member, server, owner);
    }
    // The query string is appended exactly as given, so callers must percent-encode it themselves.
    // found and the `encode` calls do this, while WorkIsBounded passes raw pieces such as
    // "q=%20%20" on purpose. An empty `in` means the fixture's channel, which lets the access test
    // aim the same call at the restricted channel.
    Answer in_channel(const std::string& query, const Account& who, const std::string& in = {}) {
        return get("/api/v1/channels/" + (in.empty() ? channel : in) + "/messages/search?" + query,
                   who.access);
    }
    // Searches every channel of the fixture's server in one request. The results are limited to
    // what `who` may read, as OnlyWhatTheCallerMayRead checks.
    Answer in_server(const std::string& query, const Account& who) {
        return get("/api/v1/servers/" + server + "/messages/search?" + query, who.access);
    }
    /// What the member finds in the channel for `q` (percent-encoded here).
    Contents found(const std::string& q) {
        // A non-200 answer is recorded as a failure naming the query and the body, but the test
        // goes on. The contents are collected in the order the server sent them, which the tests
        // expect to be newest first.
        auto a = in_channel("q=" + encode(q), member);
        EXPECT_EQ(a.status, 200) << q << " " << a.body;
        Contents out;
        for (const auto& m : a.body["messages"]) out.push_back(m["content"]);
        return out;
    }
    // Percent-encodes byte by byte. ASCII letters, digits and `-`, `_`, `.` stay as they are, and
    // every other byte becomes `%` plus two uppercase hex digits. A space therefore becomes "%20",
    // never "+", and each byte of a multi-byte UTF-8 letter gets its own triplet. The byte is read
    // as unsigned char, which std::isalnum requires, so bytes above 127 never reach it as negative
    // values.
    static std::string encode(const std::string& s) {
        static const char* hex = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : s) {
            if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
                out += static_cast<char>(c);
            } else {
                out += '%';
                // The high four bits pick the first digit and the low four bits pick the second.
                // For a space, 0x20 gives '2' then '0'.
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        return out;
    }
    Account owner, member;
    std::string server, channel;
};

// Every word of the query must be the start of some word in the same message. Matching ignores
// case, including Cyrillic and ё. "прив" lists "ПРИВЕТСТВУЮ всех" first only because it was posted
// after "Привет, мир".
TEST_F(MessageSearch, WordsAndPrefixesInAnyCaseNewestFirst) {
    for (const char* text : {"Привет, мир", "hello world", "ПРИВЕТСТВУЮ всех", "пока", "Ёлка и ёж"})
        ASSERT_EQ(post_message(owner, channel, text).status, 200);
    struct Case {
        std::string q;
        Contents expected;
    };
    for (const auto& c : std::vector<Case>{
             {"прив", {"ПРИВЕТСТВУЮ всех", "Привет, мир"}},
             {"Привет", {"ПРИВЕТСТВУЮ всех", "Привет, мир"}},
             {"ПРИВЕТ мир", {"Привет, мир"}},
             {"мир прив", {"Привет, мир"}},  // every word, in any order
             {"wor", {"hello world"}},
             {"HELLO", {"hello world"}},
             {"orld", {}},  // the beginning of a word, not any part
             {"ёлк", {"Ёлка и ёж"}},
             {"мир пока", {}},
         })
        EXPECT_EQ(found(c.q), c.expected) << c.q;
    // "пока" was the fourth of five posts. In the newest-first list with limit=2 it therefore sits
    // at index 1, behind "Ёлка и ёж". A search hit must equal that listed record field for field.
    auto record = in_channel("q=" + encode("пока"), member).body["messages"][0];
    EXPECT_EQ(record["channel_id"], channel);
    EXPECT_EQ(record, get("/api/v1/channels/" + channel + "/messages?limit=2", member.access).body[1]);
}

// Every query here must still answer 200, since found checks it. Words such as OR, NOT or
// "content:" are matched as ordinary words, so "привет OR пока" finds nothing unless one message
// also has a word starting with "or". Stray quotes, brackets, `^`, `*` or a leading `-` around a
// word leave that word searchable. A lone quote or a string of only symbols finds nothing and
// raises no error.
TEST_F(MessageSearch, QuerySyntaxInTheTextIsPlainText) {
    for (const char* text : {"привет мир", "пока", "hello world"})
        ASSERT_EQ(post_message(owner, channel, text).status, 200);
    struct Case {
        std::string q;
        Contents expected;
    };
    // Each would find something else if it reached the index as syntax.
    for (const auto& c : std::vector<Case>{
             {"привет OR пока", {}},
             {"NOT пока", {}},
             {"NEAR(привет пока)", {}},
             {"content:пока", {}},
             {"{content}:пока", {}},
             {"channel:c" + channel, {}},
             {"\"привет мир\" OR \"пока\"", {}},
             {"при*", {"привет мир"}},
             {"-пока", {"пока"}},
             {"пока\"", {"пока"}},
             {"(пока", {"пока"}},
             {"^привет", {"привет мир"}},
             {"\"", {}},
             {"* — !!! 👍", {}},
         })
        EXPECT_EQ(found(c.q), c.expected) << c.q;
}

// After the edit, only the new wording matches. After the delete, nothing of the message is found.
TEST_F(MessageSearch, IndexFollowsEditsAndDeletes) {
    std::string id = post_message(owner, channel, "старое слово").body["id"];
    ASSERT_EQ(found("стар"), Contents{"старое слово"});
    ASSERT_EQ(call("PATCH", "/api/v1/messages/" + id, {{"content", "новый текст"}}, owner.access).status,
              200);
    EXPECT_TRUE(found("старое").empty());
    EXPECT_EQ(found("нов"), Contents{"новый текст"});
    ASSERT_EQ(call("DELETE", "/api/v1/messages/" + id, nullptr, owner.access).status, 204);
    EXPECT_TRUE(found("нов").empty());
}

// Thirty messages match and "другое" does not. Three pages of 10 cover them all, and has_more is
// already false on the third page even though it is full. So the server ends the paging exactly at
// the last match instead of returning an empty fourth page.
TEST_F(MessageSearch, PagesWithBefore) {
    for (int i = 1; i <= 30; ++i) post_message(owner, channel, "слово " + std::to_string(i));
    post_message(owner, channel, "другое");
    std::vector<std::string> seen;
    std::string before;
    for (int round = 0; round < 3; ++round) {
        auto a = in_channel("q=" + encode("слово") + "&limit=10" + before, member);
        ASSERT_EQ(a.status, 200) << a.body;
        ASSERT_EQ(a.body["messages"].size(), 10u);
        EXPECT_EQ(a.body["has_more"], round < 2);
        for (const auto& m : a.body["messages"]) seen.push_back(m["content"]);
        // Each following page is requested below the id of the oldest message just received.
        before = "&before=" + a.body["messages"].back()["id"].get<std::string>();
    }
    ASSERT_EQ(seen.size(), 30u);
    EXPECT_EQ(seen.front(), "слово 30");
    EXPECT_EQ(seen.back(), "слово 1");
    // Without a limit a page holds 25.
    EXPECT_EQ(in_channel("q=" + encode("слово"), member).body["messages"].size(), 25u);
}

// The restricted channel answers 404 "Канал не найден" to the member, the same answer as for a
// channel that does not exist. The server-wide search quietly leaves out unreadable channels
// instead of failing. An outsider gets 404 for both the server and the channel, and a request with
// no token gets 401.
TEST_F(MessageSearch, OnlyWhatTheCallerMayRead) {
    std::string role =
        call("POST", "/api/v1/servers/" + server + "/roles", {{"name", "Штаб"}}, owner.access).body["id"];
    std::string secret =
        call("POST", "/api/v1/servers/" + server + "/channels",
             {{"name", "штаб"}, {"channel_type", "text"}, {"allowed_role_id", role}}, owner.access)
            .body["id"];
    post_message(owner, secret, "тайна штаба");
    post_message(owner, channel, "тайна для всех");
    // A second server of the same owner. Its message must never appear in the first server's
    // search, even for the owner, whose result below holds exactly two hits.
    auto [other_server, other] = make_server(owner, "Чужой");
    post_message(owner, other, "тайна чужого сервера");

    auto refused = in_channel("q=" + encode("тайна"), member, secret);
    EXPECT_EQ(refused.status, 404);
    EXPECT_EQ(refused.body["error"]["message"], "Канал не найден");
    auto contents = [](const Answer& a) {
        Contents out;
        for (const auto& m : a.body["messages"]) out.push_back(m["content"]);
        return out;
    };
    EXPECT_EQ(contents(in_server("q=" + encode("тайна"), member)), Contents{"тайна для всех"});
    auto all = in_server("q=" + encode("тайна"), owner);
    // "тайна для всех" was posted after "тайна штаба", so it comes first. Index 1 is therefore the
    // restricted channel's hit.
    EXPECT_EQ(contents(all), (Contents{"тайна для всех", "тайна штаба"}));
    EXPECT_EQ(all.body["messages"][1]["channel_id"], secret);
    // Granting the role widens the member's server search at once, with no other step.
    call("PUT", "/api/v1/servers/" + server + "/members/" + member.id + "/roles/" + role, nullptr,
         owner.access);
    EXPECT_EQ(contents(in_server("q=" + encode("тайна"), member)).size(), 2u);

    auto outsider = signup("outsider");
    auto not_member = in_server("q=" + encode("тайна"), outsider);
    EXPECT_EQ(not_member.status, 404);
    EXPECT_EQ(not_member.body["error"]["message"], "Сервер не найден");
    EXPECT_EQ(in_channel("q=" + encode("тайна"), outsider).status, 404);
    EXPECT_EQ(get("/api/v1/servers/" + server + "/messages/search?q=x").status, 401);
}

// A query must be present and non-blank, at most 200 bytes and at most ten words. limit must be an
// integer from 1 to 50, and before must be numeric. Every refusal is a 400 with a text message.
TEST_F(MessageSearch, WorkIsBounded) {
    post_message(owner, channel, "слово");
    struct Case {
        std::string query;
        int status;
    };
    std::string ten_words;
    // "сл " is 5 bytes, so ten of them make 50 bytes, far below 200. The extra "сл" is therefore
    // refused for being the eleventh word, not for length.
    for (int i = 0; i < 10; ++i) ten_words += "сл ";
    for (const auto& c : std::vector<Case>{
             {"", 400},
             {"q=", 400},
             {"q=%20%20", 400},
             {"q=" + std::string(201, 'a'), 400},
             {"q=" + std::string(200, 'a'), 200},
             {"q=" + encode(ten_words), 200},
             {"q=" + encode(ten_words + "сл"), 400},
             {"q=x&limit=0", 400},
             {"q=x&limit=51", 400},
             {"q=x&limit=ten", 400},
             {"q=x&limit=50", 200},
             {"q=x&before=abc", 400},
             {"q=x&before=999999999", 200},  // a bound, not a message that must exist
         }) {
        auto a = in_channel(c.query, member);
        EXPECT_EQ(a.status, c.status) << c.query << " " << a.body;
        if (c.status == 400) {
            EXPECT_TRUE(a.body["error"]["message"].is_string()) << c.query;
        }
    }
    EXPECT_EQ(in_channel("", member).body["error"]["message"], "Введите текст для поиска");
}

// Words are split at spaces, tabs and newlines, and punctuation inside a word is kept ("a-b",
// "c.d"). Tokens made only of dashes, emoji, punctuation or quote marks are dropped. A token with
// a letter or digit next to a symbol is kept whole, and CJK text without spaces stays one word.
TEST(SearchWords, SplitAtWhiteSpaceWithoutWordlessOnes) {
    struct Case {
        std::string text;
        Contents words;
    };
    for (const auto& c : std::vector<Case>{
             {"  привет \t мир\n", {"привет", "мир"}},
             {"a-b c.d", {"a-b", "c.d"}},
             {"— 👍 !!! « »", {}},
             {"№5 ©x", {"№5", "©x"}},
             {"日本語", {"日本語"}},
         })
        EXPECT_EQ(store::search_words(c.text), c.words) << c.text;
}

// The rows are written with raw SQL at schema version 3, so nothing of the application indexes
// them on insert. Finding them after the Store is opened shows that opening it brings the old
// messages into the index.
TEST(SearchIndex, BuiltForOldMessagesAndEmptiedWithTheirChannel) {
    TempDir dir;
    auto path = (dir.path / "old.sqlite3").string();
    {
        store::Db db(path);
        store::migrate(db, 3);  // a data folder from before the index
        db.exec(
            "INSERT INTO users (id, username, discriminator, email, password_hash, created_at) VALUES "
            "(7, 'anna', '0001', 'a@x', 'h', 't');"
            "INSERT INTO servers (id, name, owner_id, created_at) VALUES (3, 'S', 7, 't');"
            "INSERT INTO channels (id, server_id, name, channel_type, position) VALUES (5, 3, 'c', 'text', "
            "0);"
            "INSERT INTO messages (id, channel_id, author_id, content, created_at, created_ms) VALUES "
            "(9, 5, 7, 'Давнее сообщение', 't', 0);");
    }
    store::Store store(path);
    // The arguments are a channel id list, the words (matched as prefixes, so "давн" finds
    // "Давнее"), no before bound and a limit of 10. These mirror the API's own parameters.
    auto found = store.search_messages({5}, {"давн"}, std::nullopt, 10);
    ASSERT_EQ(found["messages"].size(), 1u);
    EXPECT_EQ(found["messages"][0]["id"], "9");
    EXPECT_TRUE(store.search_messages({6}, {"давн"}, std::nullopt, 10)["messages"].empty());
    store.db().exec("DELETE FROM servers WHERE id = 3");  // cascades to the channel's messages
    // The index table is queried directly, with the prefix syntax 'давн*'. This way the check
    // covers the index itself and not only what a channel-filtered search would return.
    auto rows = store.db().prepare("SELECT count(*) FROM message_search WHERE message_search MATCH 'давн*'");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.integer(0), 0);
}

}  // namespace
}  // namespace zelvo::testing
