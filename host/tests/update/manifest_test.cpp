/*
 * Tests manifest parsing. `platform_keys` builds the ordered keys to look up. `parse_manifest`
 * turns a JSON body plus those keys into a version, an optional `notes`, an optional `pub_date`,
 * the chosen url/signature entry and the raw JSON, or else an error string. A body may hold a
 * per-platform `platforms` object or a single top-level url and signature. Every malformed body
 * yields the same `kInvalidReleaseJson` message, while a missing platform yields a message naming
 * the keys tried.
 */
#include "core/update/manifest.h"

#include <gtest/gtest.h>

namespace zelvo::core::update {
namespace {

// There is an nsis-specific entry, a generic windows entry and an appimage entry, but no msi and
// no generic linux entry. An msi lookup must therefore fall back to the generic key, and a deb
// lookup must fail.
const std::string kEntries = R"({
  "windows-x86_64-nsis": {"url": "https://u/nsis.exe", "signature": "s-nsis"},
  "windows-x86_64": {"url": "https://u/any.exe", "signature": "s-any"},
  "linux-x86_64-appimage": {"url": "https://u/z.AppImage", "signature": "s-appimage"}
})";

// Wraps a `platforms` object in a complete manifest, so that only the platform table varies
// between tests.
std::string manifest_with(const std::string& platforms) {
    return R"({"version":"0.3.0","notes":"Новое","pub_date":"2026-01-02T03:04:05Z","platforms":)" +
           platforms + "}";
}

TEST(Manifest, PlatformKeysTryTheInstallerKindFirst) {
    // The kind-suffixed key comes before the bare platform, so a build for that installer kind
    // wins over the generic entry.
    EXPECT_EQ(platform_keys("windows-x86_64", "msi"),
              (std::vector<std::string>{"windows-x86_64-msi", "windows-x86_64"}));
    EXPECT_EQ(platform_keys("linux-x86_64", "deb"),
              (std::vector<std::string>{"linux-x86_64-deb", "linux-x86_64"}));
    // An empty kind adds no suffixed key, so only the bare platform is tried.
    EXPECT_EQ(platform_keys("linux-x86_64", ""), (std::vector<std::string>{"linux-x86_64"}));
}

TEST(Manifest, PicksTheFirstKeyPresent) {
    struct Case {
        std::vector<std::string> keys;
        const char* url;
    } cases[] = {
        {platform_keys("windows-x86_64", "nsis"), "https://u/nsis.exe"},
        {platform_keys("windows-x86_64", "msi"), "https://u/any.exe"},
        {platform_keys("linux-x86_64", "appimage"), "https://u/z.AppImage"},
    };
    // For msi, "windows-x86_64-msi" is absent, so the second key "windows-x86_64" selects any.exe.
    for (const auto& c : cases) {
        auto m = parse_manifest(manifest_with(kEntries), c.keys);
        ASSERT_TRUE(m) << m.error();
        EXPECT_EQ(m.value().entry.url, c.url);
    }
    auto m = parse_manifest(manifest_with(kEntries), platform_keys("windows-x86_64", "nsis"));
    EXPECT_EQ(m.value().version, "0.3.0");
    EXPECT_EQ(m.value().notes, "Новое");
    EXPECT_EQ(m.value().pub_date, "2026-01-02T03:04:05Z");
    // `raw` keeps the whole document, including entries that were not chosen. Here it is the
    // generic signature "s-any", while the chosen entry is the nsis one.
    EXPECT_EQ(m.value().raw["platforms"]["windows-x86_64"]["signature"], "s-any");
}

TEST(Manifest, TopLevelFormServesAnyPlatform) {
    // With no `platforms` key, the top-level url and signature serve whatever keys are requested.
    auto m = parse_manifest(R"({"version":"1.0.0","url":"https://u/one","signature":"sig"})",
                            platform_keys("linux-x86_64", "deb"));
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m.value().entry.signature, "sig");
    // Absent `notes` and `pub_date` become empty optionals, not errors.
    EXPECT_FALSE(m.value().notes);
    EXPECT_FALSE(m.value().pub_date);
}

TEST(Manifest, MissingPlatformNamesTheKeysAndThePlatformsObject) {
    auto m = parse_manifest(manifest_with(kEntries), platform_keys("linux-x86_64", "deb"));
    ASSERT_FALSE(m);
    // The message lists every key tried, in order and in backticks, joined by "or".
    EXPECT_EQ(
        m.error(),
        "the platform `linux-x86_64-deb` or `linux-x86_64` was not found in the response `platforms` object");
}

TEST(Manifest, MalformedBodiesAreNotManifests) {
    // The bodies cover unparseable text, a non-object root, a missing version, a version that is a
    // number or not semver, a missing url or signature, a wrongly typed `notes` or `pub_date`,
    // `platforms` as an array, and platform entries with no signature or that are not objects.
    for (const std::string& body : {
             std::string("{not json"),
             std::string("[]"),
             std::string(R"({"platforms":{}})"),
             std::string(R"({"version":3,"url":"https://u","signature":"s"})"),
             std::string(R"({"version":"three","url":"https://u","signature":"s"})"),
             std::string(R"({"version":"1.0.0"})"),
             std::string(R"({"version":"1.0.0","url":"https://u"})"),
             std::string(R"({"version":"1.0.0","notes":5,"url":"https://u","signature":"s"})"),
             std::string(R"({"version":"1.0.0","pub_date":[],"url":"https://u","signature":"s"})"),
             std::string(R"({"version":"1.0.0","platforms":[]})"),
             manifest_with(R"({"linux-x86_64": {"url": "https://u"}})"),
             manifest_with(R"({"linux-x86_64": "https://u"})"),
         }) {
        auto m = parse_manifest(body, platform_keys("linux-x86_64", "appimage"));
        ASSERT_FALSE(m) << body;
        EXPECT_EQ(m.error(), kInvalidReleaseJson) << body;
    }
}

}  // namespace
}  // namespace zelvo::core::update
