// The whole update path of the Linux host: the service on its worker, Qt Network over
// real TLS to a local server trusted through a test certificate authority, signatures
// made by minisign, and installation into a temporary install location.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <atomic>
#include <thread>

#include "core/bridge/bridge.h"
#include "core/update/manifest.h"
#include "core/update/update_commands.h"
#include "platform/linux/update/update_service.h"
#include "update/minisign_fixture.h"
#include "update/test_https_server.h"

namespace zelvo::linux_host::update {
namespace {

using namespace zelvo::test;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Large enough that the download reaches the page in at least two progress events.
constexpr std::size_t kReleaseSize = 300'001;

/// Certificates, keys, the release and its signatures are made once.
struct Fixture {
    // Declared first, so the folder exists before the certificate, key and release members below
    // write into it.
    TempDir dir;
    TestCertificates certificates = make_test_certificates(dir.path());
    MinisignKey key = make_minisign_key(dir.path(), "release");
    MinisignKey other = make_minisign_key(dir.path(), "other");
    fs::path release = dir.path() / "release.AppImage";
    std::string prehashed, legacy, by_other, edited_comment;

    // The release is written before any signing; the signature file is read right after the
    // prehashed signing, so the edited copy starts from that signature.
    Fixture() {
        write_file(release, release_bytes(kReleaseSize, 3));
        by_other = minisign_sign(other, release);
        legacy = minisign_sign(key, release, true);
        prehashed = minisign_sign(key, release);
        std::string file = read_file(release.string() + ".minisig");
        // The found position is the newline; adding 18, the newline plus the label and its space,
        // lands at the start of the comment text, which gains a leading "x" while its signature
        // stays as it was.
        file.insert(file.find("\ntrusted comment: ") + 18, "x");
        // The manifest's signature field carries the whole signature file encoded in base64.
        edited_comment = base64(file);
    }
};

// Built once for the suite in SetUpTestSuite and deleted in TearDownTestSuite.
Fixture* fixture = nullptr;

/// Runs the event loop until `done` or a generous deadline.
bool spin_until(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

class HttpsUpdate : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fixture = new Fixture(); }
    static void TearDownTestSuite() {
        delete fixture;
        fixture = nullptr;
    }

    // Gives each run a fresh install location holding "old client" and a fresh server; the looping
    // tests call it again per case, which drops the previous directory and server.
    void SetUp() override {
        install_dir_ = std::make_unique<TempDir>();
        target_ = install_dir_->path() / "Zelvo.AppImage";
        write_file(target_, "old client");
        server_ = std::make_unique<TestHttpsServer>(fixture->certificates);
    }

    // By default the service asks this server's manifest address, reports the current version
    // shown here, looks for platform keys built from the architecture and the release kind,
    // installs over target_, and accepts the test certificate authority besides the system ones.
    ServiceSettings settings(std::string endpoint = {}, std::string kind = "appimage",
                             std::unique_ptr<ports::Installer> installer = nullptr,
                             bool trust_test_ca = true) {
        ServiceSettings s;
        s.updater = {endpoint.empty() ? server_->url("/latest.json") : endpoint,
                     fixture->key.public_key_setting(), "0.2.14",
                     core::update::platform_keys("linux-x86_64", kind)};
        s.installer =
            installer ? std::move(installer) : std::make_unique<AppImageInstaller>(target_.string());
        if (trust_test_ca)
            s.extra_authorities =
                QSslCertificate::fromPath(QString::fromStdString(fixture->certificates.ca_pem.string()));
        return s;
    }

    // The service is tied to context_, which outlives every service a test creates.
    std::unique_ptr<UpdateService> service(std::string endpoint = {}, std::string kind = "appimage",
                                           std::unique_ptr<ports::Installer> installer = nullptr,
                                           bool trust_test_ca = true) {
        return std::make_unique<UpdateService>(
            settings(std::move(endpoint), std::move(kind), std::move(installer), trust_test_ca), &context_);
    }

    // Publishes a manifest with one platform entry under key, and serves the release file beside
    // it.
    void serve_release(const std::string& version, const std::string& signature,
                       const char* key = "linux-x86_64-appimage") {
        json manifest{
            {"version", version},
            {"notes", "Новая версия"},
            {"pub_date", "2026-12-01T10:00:00Z"},
            {"platforms", {{key, {{"url", server_->url("/zelvo.AppImage")}, {"signature", signature}}}}}};
        server_->answer("/latest.json", {200, QByteArray::fromStdString(manifest.dump())});
        server_->answer("/zelvo.AppImage", {200, QByteArray::fromStdString(read_file(fixture->release))});
    }

    // Waits for the callback's answer; if the deadline passes, the expectation fails and an error
    // "no answer" comes back instead.
    core::Result<json> check(UpdateService& s) {
        std::optional<core::Result<json>> answer;
        s.check(json::object(), [&](core::Result<json> r) { answer = std::move(r); });
        EXPECT_TRUE(spin_until([&] { return answer.has_value(); }));
        return answer ? *answer : core::Result<json>(core::Error{"no answer"});
    }

    // Only the rid from the check's answer is passed on, as the page would do; the events of a
    // previous install are cleared first.
    core::Result<json> install(UpdateService& s, const json& descriptor) {
        std::optional<core::Result<json>> answer;
        events_.clear();
        s.download_and_install(
            json{{"rid", descriptor["rid"]}}, [&](const json& e) { events_.push_back(e); },
            [&](core::Result<json> r) { answer = std::move(r); });
        EXPECT_TRUE(spin_until([&] { return answer.has_value(); }));
        return answer ? *answer : core::Result<json>(core::Error{"no answer"});
    }

    /// The install location holds only the old client.
    void expect_untouched() {
        EXPECT_EQ(read_file(target_), "old client");
        EXPECT_EQ(std::distance(fs::directory_iterator(install_dir_->path()), fs::directory_iterator{}), 1);
    }

    // Declared first, so it is destroyed after every other member.
    QObject context_;
    std::unique_ptr<TempDir> install_dir_;
    fs::path target_;
    std::unique_ptr<TestHttpsServer> server_;
    std::vector<json> events_;
};

TEST_F(HttpsUpdate, NewerReleaseIsDownloadedVerifiedAndInstalled) {
    // Both signature formats must install the same release.
    for (const auto* signature : {&fixture->prehashed, &fixture->legacy}) {
        SetUp();
        serve_release("0.3.0", *signature);
        auto s = service();
        auto found = check(*s);
        ASSERT_TRUE(found) << found.error();
        ASSERT_TRUE(found.value().is_object());
        EXPECT_EQ(found.value()["version"], "0.3.0");
        EXPECT_EQ(found.value()["currentVersion"], "0.2.14");
        EXPECT_EQ(found.value()["date"], "2026-12-01T10:00:00Z");
        EXPECT_EQ(found.value()["body"], "Новая версия");

        auto done = install(*s, found.value());
        ASSERT_TRUE(done) << done.error();
        EXPECT_EQ(read_file(target_), read_file(fixture->release));

        // The first event announces the full length and the last says Finished; every event in
        // between is progress.
        ASSERT_GE(events_.size(), 4u);  // Started, at least two chunks, Finished
        EXPECT_EQ(events_.front(), (json{{"event", "Started"}, {"data", {{"contentLength", kReleaseSize}}}}));
        EXPECT_EQ(events_.back(), (json{{"event", "Finished"}}));
        std::uint64_t sum = 0;
        for (std::size_t i = 1; i + 1 < events_.size(); ++i) {
            ASSERT_EQ(events_[i]["event"], "Progress");
            sum += events_[i]["data"]["chunkLength"].get<std::uint64_t>();
        }
        // The progress lengths add up to the whole release: 300,001 bytes.
        EXPECT_EQ(sum, kReleaseSize);
        // One request for the manifest and one for the release, each with the Accept type that
        // fits it.
        ASSERT_EQ(server_->requests().size(), 2u);
        EXPECT_EQ(server_->requests()[0].accept, "application/json");
        EXPECT_EQ(server_->requests()[1].accept, "application/octet-stream");
    }
}

TEST_F(HttpsUpdate, BadFilesOrSignaturesInstallNothing) {
    std::string tampered = read_file(fixture->release);
    // One byte a third of the way in gets one bit flipped, so the file keeps its size but no
    // longer matches the signature.
    tampered[kReleaseSize / 3] ^= 0x40;
    struct Case {
        const char* name;
        std::string signature;
        std::optional<std::string> served;
        const char* message;
    } cases[] = {
        {"tampered file", fixture->prehashed, tampered,
         "the update's signature does not match the downloaded file"},
        {"another key", fixture->by_other, std::nullopt, "the update was signed with another key"},
        {"undecodable", "c2lnbmF0dXJlPw==", std::nullopt, "the update signature could not be decoded"},
        {"trusted comment", fixture->edited_comment, std::nullopt,
         "the update's trusted comment does not match its signature"},
    };
    for (const auto& c : cases) {
        SetUp();
        serve_release("0.3.0", c.signature);
        if (c.served) server_->answer("/zelvo.AppImage", {200, QByteArray::fromStdString(*c.served)});
        auto s = service();
        auto found = check(*s);
        ASSERT_TRUE(found && found.value().is_object()) << c.name;
        auto done = install(*s, found.value());
        ASSERT_FALSE(done) << c.name;
        EXPECT_EQ(done.error(), c.message) << c.name;
        // Finished is still sent before the error, so verification happens after the download has
        // ended, and nothing is installed.
        EXPECT_EQ(events_.back(), (json{{"event", "Finished"}})) << c.name;
        expect_untouched();
    }
}

TEST_F(HttpsUpdate, FailedDownloadNamesTheStatus) {
    serve_release("0.3.0", fixture->prehashed);
    // A 503 for the release fails before any event, with the status in the message.
    server_->answer("/zelvo.AppImage", {503, "busy"});
    auto s = service();
    auto found = check(*s);
    ASSERT_TRUE(found && found.value().is_object());
    auto done = install(*s, found.value());
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "Download request failed with status: 503");
    EXPECT_TRUE(events_.empty());
    expect_untouched();
}

// Versions are compared by number: "0.2.9" is older than "0.2.14" although its third part starts
// with a higher digit, so both give a null answer, meaning no update.
TEST_F(HttpsUpdate, NoContentEqualAndOlderVersionsAreNoUpdate) {
    auto s = service();
    for (const char* version : {"0.2.14", "0.2.9"}) {
        serve_release(version, fixture->prehashed);
        auto found = check(*s);
        ASSERT_TRUE(found) << found.error();
        EXPECT_TRUE(found.value().is_null()) << version;
    }
    // An empty 204 answer also means no update.
    server_->answer("/latest.json", {204, {}});
    auto found = check(*s);
    ASSERT_TRUE(found) << found.error();
    EXPECT_TRUE(found.value().is_null());
}

// When only the bare architecture key is present, it serves both the AppImage kind and the package
// kind.
TEST_F(HttpsUpdate, BarePlatformKeyServesBothReleaseKinds) {
    serve_release("0.3.0", fixture->prehashed, "linux-x86_64");
    // AppImage kind installs into the install location.
    auto appimage = service();
    auto found = check(*appimage);
    ASSERT_TRUE(found && found.value().is_object());
    ASSERT_TRUE(install(*appimage, found.value()));
    EXPECT_EQ(read_file(target_), read_file(fixture->release));

    // Package kind hands the same verified file to the package command.
    auto received = install_dir_->path() / "received.deb";
    // The shell command copies its first argument to $0, the received path; the installer's own
    // file argument becomes $1, so the file that arrives is the one verified.
    auto deb = service({}, "deb",
                       std::make_unique<PackageInstaller>(std::vector<std::string>{
                           "/bin/sh", "-c", "cp -- \"$1\" \"$0\"", received.string()}));
    found = check(*deb);
    ASSERT_TRUE(found && found.value().is_object());
    auto done = install(*deb, found.value());
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(read_file(received), read_file(fixture->release));
}

TEST_F(HttpsUpdate, MalformedManifestAndMissingPlatformFailWithTheirTexts) {
    auto s = service();
    // A manifest cut off mid-object fails with the invalid-release text.
    server_->answer("/latest.json", {200, "{\"version\": \"0.3.0\", "});
    auto bad = check(*s);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), core::update::kInvalidReleaseJson);

    serve_release("0.3.0", fixture->prehashed, "windows-x86_64");
    auto missing = check(*s);
    ASSERT_FALSE(missing);
    // The error names both keys that were tried, the kind-specific one first.
    EXPECT_EQ(missing.error(),
              "the platform `linux-x86_64-appimage` or `linux-x86_64` was not found in the response "
              "`platforms` object");
}

TEST_F(HttpsUpdate, PlainHttpEndpointIsRefusedWithoutARequest) {
    serve_release("0.3.0", fixture->prehashed);
    // A plain http address fails at once, and the server sees no request.
    auto s = service(server_->plain_url("/latest.json"));
    auto found = check(*s);
    ASSERT_FALSE(found);
    EXPECT_NE(found.error().find("must use HTTPS"), std::string::npos);
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(HttpsUpdate, CertificatesAreStillCheckedWithoutTheTestAuthority) {
    serve_release("0.3.0", fixture->prehashed);
    // Without the test authority the certificate is rejected, and the check fails with the same
    // text as a broken manifest.
    auto s = service({}, "appimage", nullptr, /*trust_test_ca=*/false);
    auto found = check(*s);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error(), core::update::kInvalidReleaseJson);
}

// The server never answers, and the check allows a full minute; the service is destroyed on
// another thread while this thread keeps the event loop turning. gone must become true within the
// 20-second deadline, so destruction cancels the request instead of waiting for its timeout.
TEST_F(HttpsUpdate, QuittingCancelsAHangingRequest) {
    server_->answer("/latest.json", {200, {}, /*stall=*/true});
    auto s = service();
    // A minute's patience: without cancelling, quitting would wait that long.
    s->check(json{{"timeout", 60'000}}, [](core::Result<json>) {});
    ASSERT_TRUE(spin_until([&] { return !server_->requests().empty(); }));
    std::atomic<bool> gone = false;
    std::thread quit([&] {
        s.reset();
        gone = true;
    });
    EXPECT_TRUE(spin_until([&] { return gone.load(); }));
    quit.join();
}

/// The page's view of the bridge: every script the host evaluates.
class RecordingView final : public ports::WebView {
public:
    std::vector<json> deliveries;
    // Keeps the JSON passed to deliver: 9 is the length of ".deliver(", and the last two
    // characters of the script are dropped.
    bool evaluate(std::string script) override {
        auto open = script.find(".deliver(");
        deliveries.push_back(json::parse(script.substr(open + 9, script.size() - open - 9 - 2)));
        return true;
    }
};

TEST_F(HttpsUpdate, PageDrivesBothOperationsThroughTheBridge) {
    serve_release("0.3.0", fixture->prehashed);
    RecordingView view;
    core::bridge::Bridge bridge(view);
    UpdateService updates(settings(), &context_);
    // Outcomes and events reach the page through bridge.send on the channel the page named.
    core::update::register_update_commands(
        bridge.commands(), updates,
        [&bridge](std::uint32_t channel, const json& message) { return bridge.send(channel, message); });
    auto invoke = [&](const json& request) {
        return json::parse(bridge.handle("zelvo://localhost", request.dump()));
    };

    // Each command answers at once; the outcome follows through its reply channel.
    EXPECT_EQ(invoke({{"invoke", "update_check"}, {"args", {{"reply", {{"__channel", 1}}}}}}),
              (json{{"ok", nullptr}}));
    ASSERT_TRUE(spin_until([&] { return !view.deliveries.empty(); }));
    const json& checked = view.deliveries[0];
    EXPECT_EQ(checked["channel"], 1);
    EXPECT_EQ(checked["message"]["ok"]["version"], "0.3.0");

    // The rid from the check's answer is handed back to the download, as the page would do.
    auto rid = checked["message"]["ok"]["rid"];
    EXPECT_EQ(
        invoke({{"invoke", "update_download_and_install"},
                {"args", {{"rid", rid}, {"onEvent", {{"__channel", 2}}}, {"reply", {{"__channel", 3}}}}}}),
        (json{{"ok", nullptr}}));
    // The last delivery on channel 3 carries the outcome; the events on channel 2 come before it,
    // Started first and Finished just before the outcome.
    ASSERT_TRUE(spin_until([&] { return view.deliveries.back()["channel"] == 3; }));
    EXPECT_EQ(view.deliveries.back()["message"], (json{{"ok", nullptr}}));
    EXPECT_EQ(view.deliveries[1]["message"]["event"], "Started");
    EXPECT_EQ(view.deliveries[view.deliveries.size() - 2]["message"], (json{{"event", "Finished"}}));
    EXPECT_EQ(read_file(target_), read_file(fixture->release));

    // Another origin gets nothing.
    auto refused =
        json::parse(bridge.handle("https://evil.example", R"({"invoke":"update_check","args":{}})"));
    EXPECT_TRUE(refused.contains("error"));
}

}  // namespace
}  // namespace zelvo::linux_host::update
