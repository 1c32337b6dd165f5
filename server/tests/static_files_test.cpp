#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "http/static_files.h"

namespace fs = std::filesystem;

class StaticFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("zelvo-static-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "assets");
        write("index.html", "<html>index</html>");
        write("assets/app-1234.js", "console.log(1)");
        // A file outside the served folder that a traversal would reach.
        std::ofstream(root_.parent_path() / "zelvo-secret.txt") << "secret";
    }
    void TearDown() override {
        fs::remove_all(root_);
        fs::remove(root_.parent_path() / "zelvo-secret.txt");
    }
    void write(const std::string& rel, const std::string& text) { std::ofstream(root_ / rel) << text; }

    fs::path root_;
};

TEST_F(StaticFilesTest, ServesFilesWithTypesAndFallsBackToIndex) {
    zelvo::http::StaticFiles files(root_);
    auto js = files.serve("/assets/app-1234.js");
    ASSERT_TRUE(js);
    EXPECT_EQ(js->body, "console.log(1)");
    EXPECT_EQ(js->content_type, "text/javascript; charset=utf-8");

    for (const char* path : {"/", "/channels/1/2", "/assets/missing.js"}) {
        auto page = files.serve(path);
        ASSERT_TRUE(page) << path;
        EXPECT_EQ(page->body, "<html>index</html>") << path;
    }
}

TEST_F(StaticFilesTest, ApiPathsAndTraversalAreNotServedAsFiles) {
    zelvo::http::StaticFiles files(root_);
    EXPECT_FALSE(files.serve("/api/v1/anything"));
    EXPECT_FALSE(files.serve("/ws"));
    for (const char* path :
         {"/../zelvo-secret.txt", "/assets/../../zelvo-secret.txt", "/..\\zelvo-secret.txt"}) {
        auto res = files.serve(path);
        EXPECT_TRUE(!res || res->body.find("secret") == std::string::npos) << path;
    }
}

TEST_F(StaticFilesTest, OnlyFilesInsideTheFolderAreEverRead) {
    // A link inside the folder that leads out of it, and a file found by absolute path.
    fs::create_symlink(root_.parent_path() / "zelvo-secret.txt", root_ / "assets" / "leak.txt");
    const std::string secret = (root_.parent_path() / "zelvo-secret.txt").string();
    zelvo::http::StaticFiles files(root_);
    struct Case {
        std::string path, raw;  // decoded as routed, and as sent
    };
    const std::vector<Case> refused = {
        {"/" + secret, ""},  // "//tmp/…": absolute after the slash
        {"//etc/passwd", ""},
        {"/" + secret, "/%2F" + secret.substr(1)},  // encoded separator
        {"/assets/../../zelvo-secret.txt", "/assets%2f..%2f..%2fzelvo-secret.txt"},
        {"/assets\\..\\..\\zelvo-secret.txt", "/assets%5c..%5c..%5czelvo-secret.txt"},
        {"/./index.html", ""},
        {"/assets//app-1234.js", ""},
    };
    for (const auto& c : refused) {
        auto res = files.serve(c.path, c.raw);
        EXPECT_FALSE(res) << c.path << " " << (res ? res->body : "");
    }
    // A plain path through a link that leads out: not the file, only the page fallback.
    EXPECT_EQ(files.serve("/assets/leak.txt")->body, "<html>index</html>");
    // Relative to a working folder too: the check is on resolved real paths.
    auto here = fs::current_path();
    fs::current_path(root_.parent_path());
    zelvo::http::StaticFiles relative(root_.filename());
    EXPECT_EQ(relative.serve("/assets/app-1234.js")->body, "console.log(1)");
    EXPECT_EQ(relative.serve("/assets/leak.txt")->body, "<html>index</html>");
    fs::current_path(here);
    // The page still answers the interface's own routes, also with a trailing slash.
    for (const char* path : {"/channels/1/2/", "/settings"}) {
        auto page = files.serve(path);
        ASSERT_TRUE(page) << path;
        EXPECT_EQ(page->body, "<html>index</html>") << path;
    }
}

TEST_F(StaticFilesTest, AccountDocumentsExistEvenWithoutAnInterfaceFolder) {
    zelvo::http::StaticFiles none{fs::path{}};
    for (const char* path : {"/terms.html", "/privacy.html", "/rules.html"}) {
        auto doc = none.serve(path);
        ASSERT_TRUE(doc) << path;
        EXPECT_EQ(doc->content_type, "text/html; charset=utf-8");
        EXPECT_NE(doc->body.find("<h1>"), std::string::npos);
    }
    EXPECT_FALSE(none.serve("/"));
}
