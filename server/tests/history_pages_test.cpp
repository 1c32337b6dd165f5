// Pages of a channel's history before or around a message, beside the plain list.
#include "api_fixture.h"

namespace zelvo::testing {
namespace {

// Each test starts from the same state: an owner and a member in one server, and thirty messages
// "n1" to "n30" posted in order by the owner. Their ids go into `ids` in posting order, so n(1) is
// ids[0] and n(30) is ids[29]; n(0) or n(31) would index outside the vector.
class HistoryPages : public ApiTest {
protected:
    void SetUp() override {
        owner = signup("owner");
        member = signup("member");
        std::tie(server, channel) = make_server(owner);
        join(member, server, owner);
        // A failed post stops SetUp at once through ASSERT_EQ, so no test runs against a history
        // with gaps in `ids`.
        for (int i = 1; i <= 30; ++i) {
            auto m = post_message(owner, channel, "n" + std::to_string(i));
            ASSERT_EQ(m.status, 200) << m.body;
            ids.push_back(m.body["id"]);
        }
    }
    /// The id of message "n<number>".
    std::string n(int number) const { return ids[static_cast<std::size_t>(number - 1)]; }
    // Pages are read as the member, not the owner, so every page also shows what a plain reader
    // may see. An empty `in` means the fixture's channel; any other value goes into the path as
    // given.
    Answer page(const std::string& query, const std::string& in = {}) {
        return get("/api/v1/channels/" + (in.empty() ? channel : in) + "/messages?" + query, member.access);
    }
    /// The contents of a page, in the order answered.
    static std::vector<std::string> contents(const json& list) {
        // Only each record's "content" is kept, in the order answered, so a comparison checks both
        // which messages came back and their order.
        std::vector<std::string> out;
        for (const auto& m : list) out.push_back(m["content"]);
        return out;
    }
    Account owner, member;
    std::string server, channel;
    std::vector<std::string> ids;
};

using Contents = std::vector<std::string>;

TEST_F(HistoryPages, BeforeAndAroundAnswerNewestFirst) {
    struct Case {
        std::string query;
        Contents expected;
    };
    // before leaves out the anchor: before n21 with limit 5 gives n20 down to n16. around centres
    // on the anchor: limit 5 takes two newer and two older (n17 to n13), and with limit 4 the
    // spare place goes to the older side (n16 to n13). At an edge the shortfall moves across:
    // around n29 has only n30 above it, so three older ones fill the page.
    for (const auto& c : std::vector<Case>{
             {"before=" + n(21) + "&limit=5", {"n20", "n19", "n18", "n17", "n16"}},
             {"before=" + n(3), {"n2", "n1"}},  // the start of the channel
             {"before=" + n(1), {}},
             {"around=" + n(15) + "&limit=5", {"n17", "n16", "n15", "n14", "n13"}},
             {"around=" + n(15) + "&limit=4", {"n16", "n15", "n14", "n13"}},
             {"around=" + n(15) + "&limit=1", {"n15"}},
             // Near either end the page fills from the other side.
             {"around=" + n(29) + "&limit=5", {"n30", "n29", "n28", "n27", "n26"}},
             {"around=" + n(2) + "&limit=5", {"n5", "n4", "n3", "n2", "n1"}},
         }) {
        auto a = page(c.query);
        ASSERT_EQ(a.status, 200) << c.query << " " << a.body;
        EXPECT_EQ(contents(a.body), c.expected) << c.query;
    }
    // Without a limit a page holds 50: all 29 older ones here, and the whole channel around.
    EXPECT_EQ(page("before=" + n(30)).body.size(), 29u);
    // With no limit, around n10 may take up to 50 messages, which is more than the channel holds.
    EXPECT_EQ(page("around=" + n(10)).body.size(), 30u);
    // The same records as the plain list.
    EXPECT_EQ(page("around=" + n(30) + "&limit=2").body,
              get("/api/v1/channels/" + channel + "/messages?limit=2", member.access).body);
}

// limit must be a plain integer from 1 to 100. Zero, 101, letters, a negative number, an empty
// value, trailing text, exponent form and a number too large for a 64-bit integer are all refused
// with 400 and the same message.
TEST_F(HistoryPages, LimitsAndAnchorsAreChecked) {
    for (const char* bad : {"0", "101", "abc", "-1", "", "5x", "1e2", "99999999999999999999"}) {
        auto a = page("before=" + n(10) + "&limit=" + bad);
        EXPECT_EQ(a.status, 400) << bad;
        EXPECT_EQ(a.body["error"]["message"], "Параметр limit должен быть целым числом от 1 до 100") << bad;
    }
    EXPECT_EQ(page("before=" + n(10) + "&limit=100").status, 200);
    // limit is checked even with no anchor, and giving both before and around is refused.
    EXPECT_EQ(page("limit=0").status, 400);
    EXPECT_EQ(page("before=" + n(10) + "&around=" + n(5)).status, 400);

    auto [other_server, other] = make_server(owner, "Другой");
    std::string elsewhere = post_message(owner, other, "там").body["id"];
    // The anchor must be a message in the channel being paged. An id from another server's
    // channel, an unknown id, a non-numeric one and an empty one all give the same 404 for both
    // keys.
    for (const std::string& anchor :
         {elsewhere, std::string("999999"), std::string("abc"), std::string("")}) {
        for (const char* key : {"before=", "around="}) {
            auto a = page(key + anchor);
            EXPECT_EQ(a.status, 404) << key << anchor;
            EXPECT_EQ(a.body["error"]["message"], "Сообщение не найдено") << key << anchor;
        }
    }
    // A channel the reader may not see is not found, whatever the anchor.
    EXPECT_EQ(page("around=" + elsewhere, other).status, 404);
}

// Once n20 is deleted it is skipped. before n22 with limit 3 gives n21, n19, n18, and around n21
// with limit 3 takes n22 above and n19 below. The deleted message can no longer serve as an
// anchor.
TEST_F(HistoryPages, DeletedMessagesAreAbsentAndAttachmentsPresent) {
    ASSERT_EQ(call("DELETE", "/api/v1/messages/" + n(20), nullptr, owner.access).status, 204);
    EXPECT_EQ(contents(page("before=" + n(22) + "&limit=3").body), (Contents{"n21", "n19", "n18"}));
    EXPECT_EQ(contents(page("around=" + n(21) + "&limit=3").body), (Contents{"n22", "n21", "n19"}));
    EXPECT_EQ(page("around=" + n(20)).status, 404);

    // A message with one attachment and then one more after it, so around it with limit 3 gives
    // the later message, itself and n30. Each record carries its own attachments array, which is
    // empty when there are none.
    auto with_file = call("POST", "/api/v1/channels/" + channel + "/messages",
                          {{"content", "файл"},
                           {"attachments",
                            {{{"file_name", "a.png"},
                              {"content_type", "image/png"},
                              {"size_bytes", 10},
                              {"storage_url", "https://files.example/a.png"}}}}},
                          owner.access);
    ASSERT_EQ(with_file.status, 200) << with_file.body;
    post_message(owner, channel, "после");
    auto around = page("around=" + with_file.body["id"].get<std::string>() + "&limit=3").body;
    ASSERT_EQ(contents(around), (Contents{"после", "файл", "n30"}));
    EXPECT_TRUE(around[0]["attachments"].empty());
    ASSERT_EQ(around[1]["attachments"].size(), 1u);
    EXPECT_EQ(around[1]["attachments"][0]["file_name"], "a.png");
}

// The member is mentioned once. Paging with before or around leaves the mention unread. The plain
// list, with no query, clears it and answers all 31 messages newest first, so the mention is at
// index 0.
TEST_F(HistoryPages, OnlyThePlainListMarksTheChannelRead) {
    post_message(owner, channel, "<@" + member.id + "> глянь");
    const std::string mentions = "/api/v1/users/@me/mentions";
    ASSERT_EQ(get(mentions, member.access).body.size(), 1u);
    page("before=" + n(10));
    page("around=" + n(30));
    EXPECT_EQ(get(mentions, member.access).body.size(), 1u);
    auto plain = get("/api/v1/channels/" + channel + "/messages", member.access).body;
    EXPECT_EQ(plain.size(), 31u);
    EXPECT_EQ(plain[0]["content"], "<@" + member.id + "> глянь");
    EXPECT_TRUE(get(mentions, member.access).body.empty());
}

}  // namespace
}  // namespace zelvo::testing
