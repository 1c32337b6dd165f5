/*
 * Checks StaticFiles, which answers browser paths from a folder of built interface files. Known
 * files are served with their type, unknown non-API paths fall back to index.html, API and /ws
 * paths are left to the router, and any path that would resolve outside the folder is refused.
 * Text files are also packed ahead of time as brotli and gzip and chosen by Accept-Encoding. The
 * fixture builds a throwaway folder per process and puts a secret file beside it, which every
 * escape test tries to reach; TearDown removes both.
 */
#include <gtest/gtest.h>

#include <brotli/decode.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "http/static_files.h"

namespace fs = std::filesystem;

class StaticFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes running in parallel from sharing a
        // folder.
        root_ = fs::temp_directory_path() / ("zelvo-static-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "assets");
        write("index.html", "<html>index</html>");
        write("assets/app-1234.js", "console.log(1)");
        // A file outside the served folder that a traversal would reach.
        std::ofstream(root_.parent_path() / "zelvo-secret.txt") << "secret";
    }
    // The secret file lies outside root_, so it must be removed on its own.
    void TearDown() override {
        fs::remove_all(root_);
        fs::remove(root_.parent_path() / "zelvo-secret.txt");
    }
    // The parent folder of rel must already exist; SetUp creates only assets.
    void write(const std::string& rel, const std::string& text) { std::ofstream(root_ / rel) << text; }

    fs::path root_;
};

// A missing file under assets also falls back to the page instead of failing.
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
    // These return no value, so the request goes on to the router.
    EXPECT_FALSE(files.serve("/api/v1/anything"));
    EXPECT_FALSE(files.serve("/ws"));
    // Each path passes if it is refused or if it comes back without the secret's text, such as the
    // page fallback.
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
    // Each path is checked both as decoded and, where given, as sent raw, so an escape hidden by
    // percent-encoding is caught too. Paths with "." or empty segments are refused even when they
    // would reach a real file.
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
        // An empty raw value means the decoded path is the only form checked.
        auto res = files.serve(c.path, c.raw);
        EXPECT_FALSE(res) << c.path << " " << (res ? res->body : "");
    }
    // A plain path through a link that leads out: not the file, only the page fallback.
    EXPECT_EQ(files.serve("/assets/leak.txt")->body, "<html>index</html>");
    // Relative to a working folder too: the check is on resolved real paths.
    auto here = fs::current_path();
    // The working folder moves to the parent so the next instance can be given a relative root.
    fs::current_path(root_.parent_path());
    zelvo::http::StaticFiles relative(root_.filename());
    EXPECT_EQ(relative.serve("/assets/app-1234.js")->body, "console.log(1)");
    EXPECT_EQ(relative.serve("/assets/leak.txt")->body, "<html>index</html>");
    // The working folder is restored before the remaining checks.
    fs::current_path(here);
    // The page still answers the interface's own routes, also with a trailing slash.
    for (const char* path : {"/channels/1/2/", "/settings"}) {
        auto page = files.serve(path);
        ASSERT_TRUE(page) << path;
        EXPECT_EQ(page->body, "<html>index</html>") << path;
    }
}

// With an empty root the three account documents are still served from inside StaticFiles, but "/"
// gets nothing because there is no index page.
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

namespace {

// Returns the first header with this exact name, or empty when none, so an empty result also means
// the header is absent.
std::string header(const zelvo::http::Response& r, const std::string& name) {
    for (const auto& [k, v] : r.headers)
        if (k == name) return v;
    return {};
}

std::string unbrotli(const std::string& in) {
    // Output is capped at 1 MiB; larger input fails and reads as "(not brotli)".
    std::string out(1 << 20, '\0');
    std::size_t size = out.size();
    // size goes in as the buffer's capacity and comes back as the number of bytes written.
    if (BrotliDecoderDecompress(in.size(), reinterpret_cast<const std::uint8_t*>(in.data()), &size,
                                reinterpret_cast<std::uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS)
        return "(not brotli)";
    out.resize(size);
    return out;
}

std::string ungzip(const std::string& in) {
    z_stream z{};
    // Adding 16 to the window size makes zlib expect a gzip wrapper, not a raw zlib stream.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return "(no zlib)";
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // A single call with Z_FINISH suffices only because the output buffer is larger than any test
    // body; Z_STREAM_END confirms the whole stream was read.
    int rc = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : "(not gzip)";
}

}  // namespace

// Two thousand similar lines compress well, and the picture checks that image files are never
// compressed.
TEST_F(StaticFilesTest, TextIsAnsweredPrecompressedAsTheBrowserAccepts) {
    std::string script;
    for (int i = 0; i < 2000; ++i)
        script += "export const value" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    write("assets/app-1234.js", script);
    write("assets/logo-1234.png", std::string(4000, 'p'));
    zelvo::http::StaticFiles files(root_);
    // Waits for the packed copies so the first request already gets a compressed body.
    files.wait_until_packed();

    struct Case {
        std::string accept, coding;
    };
    // Brotli wins when both are accepted; q=0 rules a coding out; names match case-insensitively
    // with spaces allowed; when every coding is ruled out, or only unknown names such as "xgzip"
    // are given, the file goes uncompressed.
    const std::vector<Case> cases{
        {"gzip, deflate, br", "br"},
        {"gzip", "gzip"},
        {"br;q=0, gzip;q=0.5", "gzip"},
        {"GZIP ; q=1", "gzip"},
        {"br;q=0.0, gzip;q=0", ""},
        {"", ""},
        {"identity", ""},
        {"brotli, xgzip", ""},
    };
    for (const auto& c : cases) {
        auto js = files.serve("/assets/app-1234.js", {}, c.accept);
        ASSERT_TRUE(js) << c.accept;
        EXPECT_EQ(header(*js, "Content-Encoding"), c.coding) << c.accept;
        EXPECT_EQ(header(*js, "Vary"), "Accept-Encoding");
        EXPECT_EQ(header(*js, "Cache-Control"), "public, max-age=31536000, immutable");
        // Each body is decoded the way its Content-Encoding says, and must equal the original
        // script.
        std::string plain = c.coding == "br"     ? unbrotli(js->body)
                            : c.coding == "gzip" ? ungzip(js->body)
                                                 : js->body;
        EXPECT_EQ(plain, script) << c.accept;
        if (!c.coding.empty()) {
            // A packed copy must be smaller than a quarter of the original, so it was really
            // compressed.
            EXPECT_LT(js->body.size(), script.size() / 4) << c.accept;
        }
    }

    // The page is compressed too but always fetched fresh; pictures go as they are.
    auto page = files.serve("/channels/1", {}, "br");
    ASSERT_TRUE(page);
    EXPECT_EQ(header(*page, "Content-Encoding"), "br");
    EXPECT_EQ(header(*page, "Cache-Control"), "no-cache");
    EXPECT_EQ(unbrotli(page->body), "<html>index</html>");
    // The picture comes back as-is although the browser accepts both codings.
    auto png = files.serve("/assets/logo-1234.png", {}, "br, gzip");
    ASSERT_TRUE(png);
    EXPECT_EQ(header(*png, "Content-Encoding"), "");
    EXPECT_EQ(png->body, std::string(4000, 'p'));

    // A file rebuilt after it was packed is served as it is now, never the stale copy.
    write("assets/app-1234.js", "console.log('rebuilt')");
    // The file changed after packing, so the packed copies are stale and the plain current file is
    // sent instead.
    auto rebuilt = files.serve("/assets/app-1234.js", {}, "br, gzip");
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(header(*rebuilt, "Content-Encoding"), "");
    EXPECT_EQ(rebuilt->body, "console.log('rebuilt')");
}
