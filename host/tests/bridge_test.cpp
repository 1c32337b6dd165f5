/*
 * Feeds the bridge request text built by small helpers and reads what it sends to the page from a
 * fake web view that records every script. Requests enter through handle with an origin, and
 * commands come from the bridge's command table. emit and send produce scripts whose JSON argument
 * is unpacked again for comparison.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/bridge/bridge.h"
#include "core/bridge/protocol.h"
#include "fakes.h"

using json = nlohmann::ordered_json;
using namespace zelvo::core::bridge;

namespace {

constexpr std::string_view kOwn = "zelvo://localhost";

/// The JSON handed to `deliver(…)` by a delivery script.
json delivery_of(const std::string& script) {
    // Takes the text between the first `.deliver(` and the last `);`, skipping the 9 characters of
    // `.deliver(`. For `x.deliver({"a":1});` the slice runs from index 10 for 7 characters, giving
    // `{"a":1}`.
    const auto open = script.find(".deliver(");
    const auto close = script.rfind(");");
    EXPECT_NE(open, std::string::npos);
    return json::parse(script.substr(open + 9, close - open - 9));
}

std::string invoke(std::string_view command, const json& args) {
    return json{{"invoke", std::string(command)}, {"args", args}}.dump();
}

std::string listen(std::string_view event, std::uint32_t id, std::string_view doc = "doc-1") {
    return json{{"listen", std::string(event)}, {"id", id}, {"doc", std::string(doc)}}.dump();
}

}  // namespace

TEST(WindowIdArgument, AcceptsOnlyUnsigned32BitIntegers) {
    struct Case {
        const char* args;
        bool ok;
        std::uint32_t id;
    };
    // Only JSON integers from 0 to 4294967295 pass. `2.0` and `1e3` fail although their values are
    // whole, because they are parsed as floating-point numbers. The same holds for
    // 18446744073709551616, which exceeds 64 bits. 4294967296 fails as one past the 32-bit range.
    for (const Case& c : {
             Case{R"({"id":0})", true, 0},
             Case{R"({"id":42})", true, 42},
             Case{R"({"id":4294967295})", true, 4294967295u},
             Case{R"({})", false, 0},
             Case{R"({"id":null})", false, 0},
             Case{R"({"id":-1})", false, 0},
             Case{R"({"id":1.5})", false, 0},
             Case{R"({"id":2.0})", false, 0},
             Case{R"({"id":1e3})", false, 0},
             Case{R"({"id":"7"})", false, 0},
             Case{R"({"id":true})", false, 0},
             Case{R"({"id":[7]})", false, 0},
             Case{R"({"id":4294967296})", false, 0},
             Case{R"({"id":18446744073709551616})", false, 0},
             Case{R"([7])", false, 0},
         }) {
        auto id = read_window_id("mark_capture_window", json::parse(c.args));
        ASSERT_EQ(id.ok(), c.ok) << c.args;
        if (c.ok) {
            EXPECT_EQ(id.value(), c.id) << c.args;
        } else {
            EXPECT_NE(id.error().find("mark_capture_window"), std::string::npos) << id.error();
        }
    }
}

TEST(BridgeRequests, MalformedRequestsAreErrorsNotCrashes) {
    // Covers text that is not JSON or not an object, a non-string command, array args, an unknown
    // extra member, and a listen without id or doc or with a negative id or empty doc. It also
    // covers an unlisten whose id is a string and an object with no known request key.
    for (const char* text : {
             "",
             "not json",
             "[]",
             "null",
             R"({"invoke":7})",
             R"({"invoke":"x","args":[1]})",
             R"({"invoke":"x","args":{},"extra":1})",
             R"({"listen":"e","doc":"d"})",
             R"({"listen":"e","id":-3,"doc":"d"})",
             R"({"listen":"e","id":1})",
             R"({"listen":"e","id":1,"doc":""})",
             R"({"unlisten":"1","doc":"d"})",
             R"({"other":1})",
         }) {
        EXPECT_FALSE(parse_request(text).ok()) << text;
    }
    // An invoke without args is accepted, and its arguments become an empty object rather than
    // null.
    auto plain = parse_request(R"({"invoke":"list_capture_sources"})");
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(std::get<InvokeRequest>(plain.value()).args, json::object());
}

TEST(BridgeRequests, DeepNestingIsRefusedBeforeParsingButBracketsInTextsCount) {
    // Nests `levels` empty arrays inside args, so the whole request is levels + 2 deep. nested(30)
    // is 32 deep and passes, while nested(31) is 33 deep and fails.
    auto nested = [](int levels) {
        return R"({"invoke":"x","args":{"a":)" + std::string(levels, '[') + std::string(levels, ']') + "}}";
    };
    // Two levels are the request and its arguments.
    EXPECT_TRUE(parse_request(nested(30)).ok());
    EXPECT_FALSE(parse_request(nested(31)).ok());
    // Enough levels to overflow the stack when the value is copied, if it were parsed.
    EXPECT_FALSE(parse_request(nested(200000)).ok());
    // Brackets inside strings, escaped quotes included, are text, not nesting.
    auto text = parse_request(R"({"invoke":"x","args":{"t":"\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["}})");
    ASSERT_TRUE(text.ok());
    // The escaped quote must not end the string early, or the 40 brackets after it would count as
    // nesting far past 32.
    EXPECT_EQ(std::get<InvokeRequest>(text.value()).args["t"], "\"" + std::string(40, '['));
}

TEST(Bridge, RunsRegisteredCommandsAndRefusesUnknownOnes) {
    zelvo::test::FakeWebView view;
    Bridge bridge(view);
    int runs = 0;
    // The handler checks its id before counting a run, and it answers true only for id 7.
    bridge.commands().add("mark_capture_window", [&](const json& args) -> zelvo::core::Result<json> {
        auto id = read_window_id("mark_capture_window", args);
        if (!id) return zelvo::core::Error{id.error()};
        ++runs;
        return json(id.value() == 7);
    });

    EXPECT_EQ(json::parse(bridge.handle(kOwn, invoke("mark_capture_window", {{"id", 7}}))),
              json({{"ok", true}}));
    EXPECT_EQ(json::parse(bridge.handle(kOwn, invoke("mark_capture_window", {{"id", 8}}))),
              json({{"ok", false}}));

    auto bad = json::parse(bridge.handle(kOwn, invoke("mark_capture_window", {{"id", -1}})));
    EXPECT_TRUE(bad.contains("error"));
    auto unknown = json::parse(bridge.handle(kOwn, invoke("format_disk", json::object())));
    EXPECT_EQ(unknown["error"], "unknown command `format_disk`");
    EXPECT_EQ(runs, 2) << "argument errors fail before any work";
}

TEST(Bridge, RefusesEveryRequestFromAnotherOrigin) {
    zelvo::test::FakeWebView view;
    Bridge bridge(view);
    int runs = 0;
    bridge.commands().add("list_running_processes", [&](const json&) -> zelvo::core::Result<json> {
        ++runs;
        return json::array();
    });
    // Origins are compared whole. A loopback address, the text null, an empty origin, a host that
    // merely starts with the own origin and another zelvo host are all refused, for invokes and
    // listens alike.
    for (std::string_view origin :
         {"http://127.0.0.1:8787", "null", "", "zelvo://localhost.evil", "zelvo://other"}) {
        EXPECT_TRUE(json::parse(bridge.handle(origin, invoke("list_running_processes", json::object())))
                        .contains("error"));
        EXPECT_TRUE(
            json::parse(bridge.handle(origin, listen("zelvo://presence-status", 1))).contains("error"));
    }
    EXPECT_EQ(runs, 0);
    // With no listener registered, emit reports true and writes no script at all.
    EXPECT_TRUE(bridge.emit("zelvo://presence-status", "dnd"));
    EXPECT_TRUE(view.scripts.empty()) << "a refused listen registers nothing";
}

TEST(Bridge, EventsReachEveryListenerOfTheirNameInOrder) {
    zelvo::test::FakeWebView view;
    Bridge bridge(view);
    for (auto [event, id] :
         {std::pair{"zelvo://presence-status", 5u}, std::pair{"zelvo://window-closing", 2u},
          std::pair{"zelvo://presence-status", 3u}})
        ASSERT_EQ(json::parse(bridge.handle(kOwn, listen(event, id))), json({{"ok", id}}));

    EXPECT_TRUE(bridge.emit("zelvo://presence-status", "idle"));
    EXPECT_TRUE(bridge.emit("zelvo://window-closing", nullptr));
    // One emit makes one script listing every listener of that event in registration order, so 5
    // comes before 3. A null payload stays null.
    ASSERT_EQ(view.scripts.size(), 2u);
    EXPECT_EQ(delivery_of(view.scripts[0]),
              json({{"event", "zelvo://presence-status"}, {"payload", "idle"}, {"listeners", {5, 3}}}));
    EXPECT_EQ(delivery_of(view.scripts[1]),
              json({{"event", "zelvo://window-closing"}, {"payload", nullptr}, {"listeners", {2}}}));

    // Unlistening stops deliveries to that listener only.
    bridge.handle(kOwn, R"({"unlisten":5,"doc":"doc-1"})");
    bridge.emit("zelvo://presence-status", "dnd");
    EXPECT_EQ(delivery_of(view.scripts.back())["listeners"], json({3}));
}

TEST(Bridge, AReloadedPageStartsWithoutTheOldListeners) {
    zelvo::test::FakeWebView view;
    Bridge bridge(view);
    // Two documents register listener 1 for the same event; an id only means something together
    // with its document name.
    bridge.handle(kOwn, listen("zelvo://window-closing", 1, "first"));
    bridge.handle(kOwn, listen("zelvo://window-closing", 1, "second"));
    bridge.handle(kOwn, listen("zelvo://window-closing", 2, "second"));
    // A late unlisten of the old document must not remove the new one's listener 1.
    bridge.handle(kOwn, R"({"unlisten":1,"doc":"first"})");
    bridge.emit("zelvo://window-closing", nullptr);
    ASSERT_EQ(view.scripts.size(), 1u);
    EXPECT_EQ(delivery_of(view.scripts[0])["listeners"], json({1, 2}));
}

TEST(Bridge, DeliveryScriptsAreAsciiWhateverThePayload) {
    zelvo::test::FakeWebView view;
    Bridge bridge(view);
    bridge.handle(kOwn, listen("e", 1));
    // With the view failing, emit and send return false, but each script they built is still
    // recorded.
    view.fail = true;
    const std::string tricky = "\u2028</script>\"');alert(1)//Зельво";
    EXPECT_FALSE(bridge.emit("e", tricky)) << "a page that cannot take the script reports it";
    ASSERT_EQ(view.scripts.size(), 1u);
    // Every byte of the script is below 0x80, so all non-ASCII characters went out escaped.
    // Parsing the script back still yields the exact payload.
    for (unsigned char c : view.scripts[0]) EXPECT_LT(c, 0x80);
    EXPECT_EQ(delivery_of(view.scripts[0])["payload"], tricky);

    EXPECT_FALSE(bridge.send(9, json{{"event", "Progress"}}));
    EXPECT_EQ(delivery_of(view.scripts[1]), json({{"channel", 9}, {"message", {{"event", "Progress"}}}}));
}

TEST(Bridge, InvalidUtf8LeavesTheHostReplacedNeverThrown) {
    // Paths and error texts from the system are bytes; one bad byte must not end the client.
    const std::string bad = "/home/u/Zelvo\xff\xfe.AppImage \xe2\x82";
    // Each stray byte becomes one replacement character, and the cut-off two-byte tail at the end
    // becomes a single one.
    const std::string replaced = "/home/u/Zelvo\xef\xbf\xbd\xef\xbf\xbd.AppImage \xef\xbf\xbd";
    zelvo::test::FakeWebView view;
    Bridge bridge(view);
    bridge.commands().add("fails",
                          [&](const json&) -> zelvo::core::Result<json> { return zelvo::core::Error{bad}; });
    bridge.commands().add("answers", [&](const json&) -> zelvo::core::Result<json> {
        return json{{bad, bad}};
    });
    bridge.handle(kOwn, listen("e", 1));

    std::string answer;
    // Replacement applies to error texts, to object keys as well as values, and to emit and send
    // payloads, and none of these paths throws.
    ASSERT_NO_THROW(answer = bridge.handle(kOwn, R"({"invoke":"fails"})"));
    EXPECT_EQ(json::parse(answer), (json{{"error", replaced}}));
    ASSERT_NO_THROW(answer = bridge.handle(kOwn, R"({"invoke":"answers"})"));
    EXPECT_EQ(json::parse(answer), (json{{"ok", {{replaced, replaced}}}}));

    ASSERT_NO_THROW(bridge.emit("e", bad));
    ASSERT_NO_THROW(bridge.send(4, json{{"error", bad}}));
    ASSERT_EQ(view.scripts.size(), 2u);
    EXPECT_EQ(delivery_of(view.scripts[0])["payload"], replaced);
    EXPECT_EQ(delivery_of(view.scripts[1])["message"]["error"], replaced);
}
