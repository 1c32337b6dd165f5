/*
 * Tests `parse_semver` and `compare`. The cases check ordering by Semantic Versioning precedence,
 * the neutrality of build metadata, the rejection of text that is not a version, and how a version
 * splits into parts. `order` parses both texts, records a failure if either is rejected, and
 * returns their three-way comparison.
 */
#include "core/update/semver.h"

#include <gtest/gtest.h>

namespace zelvo::core::update {
namespace {

std::strong_ordering order(const char* a, const char* b) {
    auto x = parse_semver(a);
    auto y = parse_semver(b);
    EXPECT_TRUE(x && y) << a << " / " << b;
    return compare(*x, *y);
}

TEST(SemVer, PrecedenceFollowsTheSemanticVersioningRules) {
    // Each version ranks strictly below the next one.
    const char* ascending[] = {
        "0.2.13",      "0.2.14",        "0.2.15-alpha",   "0.2.15-alpha.1", "0.2.15-alpha.beta",
        "0.2.15-beta", "0.2.15-beta.2", "0.2.15-beta.11", "0.2.15-rc.1",    "0.2.15",
        "0.3.0",       "0.10.0",        "1.0.0",          "2.0.0",          "10.0.0",
        "10.0.1"};
    // Each adjacent pair is checked in both directions. For example, "0.2.15-beta.2" <
    // "0.2.15-beta.11" because numeric identifiers compare as numbers, "0.2.15-rc.1" < "0.2.15"
    // because a pre-release ranks below its release, and "0.3.0" < "0.10.0".
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        EXPECT_EQ(order(ascending[i], ascending[i + 1]), std::strong_ordering::less) << ascending[i];
        EXPECT_EQ(order(ascending[i + 1], ascending[i]), std::strong_ordering::greater) << ascending[i];
    }
}

TEST(SemVer, BuildMetadataHasNoPrecedence) {
    EXPECT_EQ(order("0.2.14+build.7", "0.2.14"), std::strong_ordering::equal);
    EXPECT_EQ(order("1.0.0-rc.1+a", "1.0.0-rc.1+b"), std::strong_ordering::equal);
}

TEST(SemVer, RejectsTextsThatAreNotVersions) {
    // The rejected texts have missing or extra parts, leading zeros in numeric parts, empty
    // identifiers, disallowed characters, a prefix or whitespace, or a major of 20 digits, which
    // exceeds the 64-bit maximum of 18446744073709551615.
    for (const char* bad :
         {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.3-", "1.2.3-01", "1.2.3-a..b", "1.2.3+",
          "1.2.3-a_b", "v1.2.3", " 1.2.3", "1.2.x", "-1.2.3", "99999999999999999999.0.0"})
        EXPECT_FALSE(parse_semver(bad)) << '"' << bad << '"';
}

TEST(SemVer, ReadsItsParts) {
    auto v = parse_semver("3.14.159-rc.0.x-y+sha.1");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, 3u);
    EXPECT_EQ(v->minor, 14u);
    EXPECT_EQ(v->patch, 159u);
    // The pre-release splits only at dots, so the hyphen in "x-y" stays inside one identifier, and
    // "+sha.1" is not part of it.
    EXPECT_EQ(v->pre_release, (std::vector<std::string>{"rc", "0", "x-y"}));
}

}  // namespace
}  // namespace zelvo::core::update
