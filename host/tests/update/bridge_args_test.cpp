/*
 * Tests how the page's arguments for the two update commands are read. The check takes optional
 * headers, a map of strings, and a timeout in milliseconds, defaulting to no headers and zero; the
 * download needs an unsigned integer rid.
 */
#include "core/update/bridge_args.h"

#include <gtest/gtest.h>

namespace zelvo::core::update {
namespace {

using json = nlohmann::ordered_json;

TEST(UpdateBridgeArgs, CheckTakesOptionalHeadersAndTimeout) {
    auto none = read_check_args(json::object());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none.value().headers.empty());
    EXPECT_EQ(none.value().timeout.count(), 0);

    auto some = read_check_args(json{{"headers", {{"X-Channel", "beta"}}}, {"timeout", 5000}});
    ASSERT_TRUE(some) << some.error();
    EXPECT_EQ(some.value().headers, (ports::Headers{{"X-Channel", "beta"}}));
    EXPECT_EQ(some.value().timeout.count(), 5000);

    // Refused: arguments that are not an object, headers that are not an object, a non-string
    // value, a value holding a line break, a name holding a colon, and a negative or string
    // timeout, so no value can start another header line.
    for (const json& bad : {json::array(), json{{"headers", "x"}}, json{{"headers", {{"A", 1}}}},
                            json{{"headers", {{"A", "b\r\nHost: evil"}}}}, json{{"headers", {{"A:B", "c"}}}},
                            json{{"timeout", -1}}, json{{"timeout", "5"}}})
        EXPECT_FALSE(read_check_args(bad)) << bad.dump();
}

TEST(UpdateBridgeArgs, DownloadNeedsAnUnsignedRid) {
    EXPECT_EQ(read_rid_arg(json{{"rid", 7}}).value(), 7u);
    // Refused: a missing rid, a negative one, a string, a fraction and a null in place of the
    // arguments.
    for (const json& bad :
         {json::object(), json{{"rid", -1}}, json{{"rid", "7"}}, json{{"rid", 1.5}}, json(nullptr)})
        EXPECT_FALSE(read_rid_arg(bad)) << bad.dump();
}

}  // namespace
}  // namespace zelvo::core::update
