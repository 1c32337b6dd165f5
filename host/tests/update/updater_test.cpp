/*
 * Tests for Updater against FakeHttp and a RecordingInstaller. check fetches the manifest from the
 * HTTPS endpoint and decides whether it names a newer version. download_and_install fetches the
 * file for a rid that check handed out, verifies its minisign signature, reports Started, Progress
 * and Finished events, and passes the bytes to the installer. One key pair, one 12,345-byte
 * release file and its signature are made once for the whole suite. Each test builds its own
 * Updater and sets the answers per URL.
 */
#include "core/update/updater.h"

#include <gtest/gtest.h>

#include "update/fake_http.h"
#include "update/minisign_fixture.h"

namespace zelvo::core::update {
namespace {

using namespace zelvo::test;
using json = nlohmann::ordered_json;

constexpr const char* kEndpoint = "https://updates.test/latest.json";
constexpr const char* kFileUrl = "https://updates.test/zelvo-client-0.3.0.AppImage";

// Keeps a copy of every file it is given and always succeeds, so a test can see whether anything
// reached installation.
class RecordingInstaller final : public ports::Installer {
public:
    std::vector<std::vector<std::uint8_t>> installed;
    Status install(std::span<const std::uint8_t> file, const std::string&) override {
        installed.emplace_back(file.begin(), file.end());
        return ok_status();
    }
};

class UpdaterTest : public ::testing::Test {
protected:
    // Made once per suite and shared by every test through static pointers; TearDownTestSuite
    // deletes them in reverse order.
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        key_ = new MinisignKey(make_minisign_key(dir_->path(), "release"));
        // 12,345 bytes; the event counts and contentLength checks below rely on this length.
        write_file(dir_->path() / "release.bin", release_bytes(12'345, 7));
        signature_ = new std::string(minisign_sign(*key_, dir_->path() / "release.bin"));
    }
    static void TearDownTestSuite() {
        delete signature_;
        delete key_;
        delete dir_;
    }

    // Current version 0.2.14 with the suite's public key; serve_manifest lists the file under
    // linux-x86_64-appimage.
    Updater make(const std::string& endpoint = kEndpoint) {
        return Updater(UpdateSettings{endpoint, key_->public_key_setting(), "0.2.14",
                                      platform_keys("linux-x86_64", "appimage")},
                       http_, installer_);
    }

    // The manifest has no date field, and NewerVersionIsDescribed expects the described date to be
    // null.
    void serve_manifest(const std::string& version, const std::string& signature) {
        json manifest{
            {"version", version},
            {"notes", "Исправления"},
            {"platforms", {{"linux-x86_64-appimage", {{"url", kFileUrl}, {"signature", signature}}}}}};
        http_.answers[kEndpoint] = FakeAnswer{200, manifest.dump()};
    }

    static std::string release() { return read_file(dir_->path() / "release.bin"); }

    /// Checks, then downloads and installs, collecting the events.
    Status check_and_install(Updater& updater, std::vector<json>& events) {
        // Fails the test when check errors or finds nothing, then returns early so no download is
        // tried without a rid.
        auto found = updater.check();
        EXPECT_TRUE(found && found.value()) << (found ? "no update" : found.error());
        if (!found || !found.value()) return Error{"no update"};
        return updater.download_and_install(found.value()->rid, [&](const json& e) { events.push_back(e); });
    }

    FakeHttp http_;
    RecordingInstaller installer_;
    static TempDir* dir_;
    static MinisignKey* key_;
    static std::string* signature_;
};
TempDir* UpdaterTest::dir_ = nullptr;
MinisignKey* UpdaterTest::key_ = nullptr;
std::string* UpdaterTest::signature_ = nullptr;

TEST_F(UpdaterTest, NewerVersionIsDescribed) {
    serve_manifest("0.3.0", *signature_);
    auto updater = make();
    auto found = updater.check();
    ASSERT_TRUE(found) << found.error();
    ASSERT_TRUE(found.value());
    // to_json gives the page's view of the update: both versions, the notes as body, the whole
    // manifest as rawJson and the rid used to download.
    json d = to_json(*found.value());
    EXPECT_EQ(d["currentVersion"], "0.2.14");
    EXPECT_EQ(d["version"], "0.3.0");
    EXPECT_EQ(d["body"], "Исправления");
    EXPECT_TRUE(d["date"].is_null());
    EXPECT_EQ(d["rawJson"], json::parse(http_.answers[kEndpoint].body));
    EXPECT_TRUE(d["rid"].is_number_unsigned());
    // Request 0 is the manifest fetch.
    EXPECT_EQ(http_.header(0, "Accept"), "application/json");
}

TEST_F(UpdaterTest, NoUpdateForNoContentEqualOrOlderVersions) {
    auto updater = make();
    // Build metadata and a pre-release tag on 0.2.14 count as not newer, as do equal and lower
    // versions; each is a successful check with no update.
    for (const char* version : {"0.2.14", "0.2.13", "0.2.14+rebuild", "0.2.14-rc.1", "0.1.99"}) {
        serve_manifest(version, *signature_);
        auto found = updater.check();
        ASSERT_TRUE(found) << version << ": " << found.error();
        EXPECT_FALSE(found.value()) << version;
    }
    http_.answers[kEndpoint] = FakeAnswer{204, ""};
    auto found = updater.check();
    ASSERT_TRUE(found) << found.error();
    EXPECT_FALSE(found.value());
}

TEST_F(UpdaterTest, FailedRequestsAreNotManifests) {
    auto updater = make();
    // Errors by status, by body and in transport all collapse into the single kInvalidReleaseJson
    // message; the last answer uses the same settings as the "dropped" download case below.
    for (auto answer :
         {FakeAnswer{404, "{}"}, FakeAnswer{500, ""}, FakeAnswer{304, ""}, FakeAnswer{200, "<html>"},
          FakeAnswer{200, R"({"version":"0.3.0"})", 1000, true, true}}) {
        http_.answers[kEndpoint] = answer;
        auto found = updater.check();
        ASSERT_FALSE(found) << answer.status;
        EXPECT_EQ(found.error(), kInvalidReleaseJson);
    }
    http_.answers.clear();  // the host cannot be reached
    EXPECT_EQ(updater.check().error(), kInvalidReleaseJson);
}

TEST_F(UpdaterTest, OtherSchemesAreRefusedBeforeAnyRequest) {
    // An empty endpoint is refused the same way; every error mentions HTTPS and no request is
    // made.
    for (const char* endpoint :
         {"http://updates.test/latest.json", "file:///etc/passwd", "ftp://u/latest.json", ""}) {
        auto updater = make(endpoint);
        auto found = updater.check();
        ASSERT_FALSE(found) << endpoint;
        EXPECT_NE(found.error().find("HTTPS"), std::string::npos);
    }
    EXPECT_TRUE(http_.requests.empty());
}

TEST_F(UpdaterTest, DownloadReportsStartedProgressFinishedThenInstalls) {
    serve_manifest("0.3.0", *signature_);
    // Served in 4,096-byte chunks: 12,345 bytes split into 4,096, 4,096, 4,096 and 57, so four
    // Progress events sit between Started and Finished.
    http_.answers[kFileUrl] = FakeAnswer{200, release(), 4096};
    auto updater = make();
    std::vector<json> events;
    auto done = check_and_install(updater, events);
    ASSERT_TRUE(done) << done.error();

    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), (json{{"event", "Started"}, {"data", {{"contentLength", 12345}}}}));
    EXPECT_EQ(events.back(), (json{{"event", "Finished"}}));
    std::uint64_t sum = 0;
    // Every event between the first and the last must be Progress, and their chunkLength values
    // add up to the file size.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i]["event"], "Progress");
        sum += events[i]["data"]["chunkLength"].get<std::uint64_t>();
    }
    EXPECT_EQ(events.size(), 2u + 4u);  // 12,345 bytes in 4,096-byte chunks
    EXPECT_EQ(sum, 12'345u);
    // Request 1 is the file download, after the manifest at 0.
    EXPECT_EQ(http_.header(1, "Accept"), "application/octet-stream");
    ASSERT_EQ(installer_.installed.size(), 1u);
    EXPECT_EQ(installer_.installed[0], bytes_of(release()));
}

TEST_F(UpdaterTest, UnknownLengthIsNull) {
    serve_manifest("0.3.0", *signature_);
    // With the fourth field false the download has no known length, so Started carries a null
    // contentLength.
    http_.answers[kFileUrl] = FakeAnswer{200, release(), 100'000, false};
    auto updater = make();
    std::vector<json> events;
    ASSERT_TRUE(check_and_install(updater, events));
    EXPECT_TRUE(events.front()["data"]["contentLength"].is_null());
}

TEST_F(UpdaterTest, FailuresInstallNothing) {
    auto tampered = release();
    // Flips one bit at offset 100 so the file no longer matches the valid signature.
    tampered[100] ^= 0x20;
    // finished records whether a Finished event came before the failure: the signature cases fail
    // after the download completes, while the HTTP error and the dropped connection stop it first.
    struct Case {
        const char* name;
        std::string signature;
        FakeAnswer file;
        std::string message;
        bool finished;
    } cases[] = {
        {"tampered", *signature_, FakeAnswer{200, tampered},
         "the update's signature does not match the downloaded file", true},
        {"undecodable", "bm90IGEgc2lnbmF0dXJl", FakeAnswer{200, release()},
         "the update signature could not be decoded", true},
        {"not found", *signature_, FakeAnswer{404, "missing"}, "Download request failed with status: 404",
         false},
        {"dropped", *signature_, FakeAnswer{200, release(), 1000, true, true}, "Connection closed", false},
    };
    for (const auto& c : cases) {
        serve_manifest("0.3.0", c.signature);
        http_.answers[kFileUrl] = c.file;
        // A fresh Updater per case, but installer_ is shared, so the final check proves that no
        // case installed anything.
        auto updater = make();
        std::vector<json> events;
        auto done = check_and_install(updater, events);
        ASSERT_FALSE(done) << c.name;
        EXPECT_EQ(done.error(), c.message) << c.name;
        EXPECT_EQ(!events.empty() && events.back()["event"] == "Finished", c.finished) << c.name;
        EXPECT_TRUE(installer_.installed.empty()) << c.name;
    }
}

TEST_F(UpdaterTest, DownloadNeedsAKnownRidAndAnHttpsUrl) {
    auto updater = make();
    // 42 was never returned by a check on this updater, so the call fails.
    auto unknown = updater.download_and_install(42, [](const json&) {});
    EXPECT_FALSE(unknown);

    // url and signature at the top level rather than under platforms still give a found update;
    // the download is then refused for its http scheme before any request is made.
    json manifest{
        {"version", "0.3.0"}, {"url", "http://updates.test/plain.AppImage"}, {"signature", *signature_}};
    http_.answers[kEndpoint] = FakeAnswer{200, manifest.dump()};
    auto found = updater.check();
    ASSERT_TRUE(found && found.value());
    auto done = updater.download_and_install(found.value()->rid, [](const json&) {});
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().find("HTTPS"), std::string::npos);
    EXPECT_EQ(http_.requests.size(), 1u);  // only the manifest
}

TEST_F(UpdaterTest, WithoutAPublicKeyNothingIsDownloaded) {
    serve_manifest("0.3.0", *signature_);
    http_.answers[kFileUrl] = FakeAnswer{200, release()};
    // No public key and only the plain linux-x86_64 platform key, so the manifest entry is copied
    // under that key for check to find it.
    Updater updater(UpdateSettings{kEndpoint, "", "0.2.14", {"linux-x86_64"}}, http_, installer_);
    auto manifest = json::parse(http_.answers[kEndpoint].body);
    manifest["platforms"]["linux-x86_64"] = manifest["platforms"]["linux-x86_64-appimage"];
    http_.answers[kEndpoint].body = manifest.dump();
    auto found = updater.check();
    ASSERT_TRUE(found && found.value());
    auto done = updater.download_and_install(found.value()->rid, [](const json&) {});
    ASSERT_FALSE(done);
    // Refused before downloading: only the manifest request was made and nothing was installed.
    EXPECT_EQ(done.error(), "this build has no update public key; updates cannot be verified");
    EXPECT_EQ(http_.requests.size(), 1u);
    EXPECT_TRUE(installer_.installed.empty());
}

}  // namespace
}  // namespace zelvo::core::update
