// A signed .deb release of the client, installed by the client's own update service in
// the throw-away root of install-test: the manifest and the package come over HTTPS,
// the signature is made by minisign, the running copy is recognised as installed from a
// package, and dpkg puts the new version in place. Run there as
//   deb_update_test RELEASE.deb VERSION
// from a path under /usr (as an installed client runs).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <cstdio>

#include "platform/linux/update/update_service.h"
#include "update/minisign_fixture.h"
#include "update/test_https_server.h"

namespace zelvo::linux_host::update {
namespace {

using namespace zelvo::test;
using json = nlohmann::ordered_json;

std::string release_path;
std::string release_version;

std::string installed_version() {
    std::string out;
    if (FILE* p = ::popen("dpkg-query -W -f='${Version}' zelvo-client", "r")) {
        char buffer[128];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    return out;
}

template <typename Call>
core::Result<json> wait_for(Call call) {
    std::optional<core::Result<json>> answer;
    call([&](core::Result<json> r) { answer = std::move(r); });
    QElapsedTimer timer;
    timer.start();
    while (!answer && timer.elapsed() < 120'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return answer ? *answer : core::Result<json>(core::Error{"no answer"});
}

class DebUpdate : public ::testing::Test {
protected:
    DebUpdate() : server_(certificates_) {}

    /// The service as the installed client builds it, except for the trusted test
    /// authority and the package command: there is no polkit agent in the test root, and
    /// the test runs as root, so dpkg is called directly.
    std::unique_ptr<UpdateService> service(const MinisignKey& key) {
        auto running = detect_running_install();
        EXPECT_TRUE(running && running->kind == ReleaseKind::deb)
            << "not recognised as installed from a package";
        ServiceSettings s;
        s.updater = {server_.url("/latest.json"), key.public_key_setting(), "0.2.14",
                     core::update::platform_keys("linux-x86_64", running ? to_string(running->kind) : "")};
        s.installer = std::make_unique<PackageInstaller>(std::vector<std::string>{"dpkg", "-i"});
        s.extra_authorities =
            QSslCertificate::fromPath(QString::fromStdString(certificates_.ca_pem.string()));
        return std::make_unique<UpdateService>(std::move(s), &context_);
    }

    void serve(const std::string& signature) {
        json manifest{
            {"version", release_version},
            {"platforms",
             {{"linux-x86_64-deb", {{"url", server_.url("/zelvo-client.deb")}, {"signature", signature}}}}}};
        server_.answer("/latest.json", {200, QByteArray::fromStdString(manifest.dump())});
        server_.answer("/zelvo-client.deb", {200, QByteArray::fromStdString(read_file(release_path))});
    }

    TempDir dir_;
    TestCertificates certificates_ = make_test_certificates(dir_.path());
    MinisignKey key_ = make_minisign_key(dir_.path(), "release");
    MinisignKey other_ = make_minisign_key(dir_.path(), "other");
    TestHttpsServer server_;
    QObject context_;
};

TEST_F(DebUpdate, SignedByAnotherKeyInstallsNothing) {
    const auto before = installed_version();
    serve(minisign_sign(other_, release_path));
    auto s = service(key_);
    auto found = wait_for([&](auto reply) { s->check(json::object(), reply); });
    ASSERT_TRUE(found && found.value().is_object());
    auto done = wait_for([&](auto reply) {
        s->download_and_install(
            json{{"rid", found.value()["rid"]}}, [](const json&) {}, reply);
    });
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "the update was signed with another key");
    EXPECT_EQ(installed_version(), before);
}

TEST_F(DebUpdate, NewerSignedPackageIsInstalled) {
    ASSERT_NE(installed_version(), release_version);
    serve(minisign_sign(key_, release_path));
    auto s = service(key_);
    auto found = wait_for([&](auto reply) { s->check(json::object(), reply); });
    ASSERT_TRUE(found) << found.error();
    ASSERT_TRUE(found.value().is_object());
    EXPECT_EQ(found.value()["version"], release_version);
    std::vector<json> events;
    auto done = wait_for([&](auto reply) {
        s->download_and_install(
            json{{"rid", found.value()["rid"]}}, [&](const json& e) { events.push_back(e); }, reply);
    });
    ASSERT_TRUE(done) << done.error();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), (json{{"event", "Finished"}}));
    EXPECT_EQ(installed_version(), release_version);
}

}  // namespace
}  // namespace zelvo::linux_host::update

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: deb_update_test RELEASE.deb VERSION\n");
        return 2;
    }
    zelvo::linux_host::update::release_path = argv[1];
    zelvo::linux_host::update::release_version = argv[2];
    return RUN_ALL_TESTS();
}
