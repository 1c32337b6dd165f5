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
