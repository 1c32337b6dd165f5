/*
 * Tests how AssetTable maps request paths to embedded files, which content type each extension
 * gets, and that brotli_decompress round-trips real Brotli output and rejects a cut-off stream.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <string>
#include <vector>

#include "core/embedded_assets.h"

using zelvo::core::AssetTable;
using zelvo::core::EmbeddedFile;

namespace {
// One byte shared by every entry, since these tests look only at paths.
const unsigned char kDummy[] = {0};

std::vector<EmbeddedFile> table() {
    return {
        {"/index.html", kDummy, 1},
        {"/assets/index-abc.js", kDummy, 1},
        {"/terms.html", kDummy, 1},
        {"/docs/index.html", kDummy, 1},
    };
}
}  // namespace

TEST(AssetTable, ResolvesInTheDocumentedOrder) {
    auto files = table();
    AssetTable assets(files);
    struct Case {
        const char* request;
        const char* served;
    };
    // As the cases show, an exact path wins, then the path plus ".html", then the path plus
    // "/index.html" with or without a trailing slash; anything else, including a missing asset,
    // falls back to "/index.html".
    for (const Case& c : {
             Case{"/assets/index-abc.js", "/assets/index-abc.js"},
             Case{"/terms", "/terms.html"},
             Case{"/docs", "/docs/index.html"},
             Case{"/docs/", "/docs/index.html"},
             Case{"/", "/index.html"},
             Case{"", "/index.html"},
             Case{"/channels/1/2", "/index.html"},
             Case{"/assets/missing.js", "/index.html"},
         }) {
        const EmbeddedFile* f = assets.resolve(c.request);
        ASSERT_NE(f, nullptr) << c.request;
        EXPECT_EQ(f->path, c.served) << c.request;
    }
}

// The fallback exists only when "/index.html" is in the table.
TEST(AssetTable, WithoutIndexUnknownPathsResolveToNothing) {
    std::vector<EmbeddedFile> files{{"/a.js", kDummy, 1}};
    EXPECT_EQ(AssetTable(files).resolve("/b"), nullptr);
}

TEST(ContentType, FollowsTheExtension) {
    EXPECT_EQ(zelvo::core::content_type_for("/index.html"), "text/html");
    EXPECT_EQ(zelvo::core::content_type_for("/assets/a.b.js"), "text/javascript");
    EXPECT_EQ(zelvo::core::content_type_for("/assets/hero-zelvo.png"), "image/png");
    // A dot in a directory name does not count as an extension.
    EXPECT_EQ(zelvo::core::content_type_for("/assets.d/noext"), "application/octet-stream");
}

TEST(Brotli, RoundTripsAndRejectsCorruptData) {
    std::string text(100000, 'x');
    // Every seventh byte is varied so the text is not a single repeated run.
    for (std::size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
    std::vector<std::uint8_t> packed(BrotliEncoderMaxCompressedSize(text.size()));
    std::size_t size = packed.size();
    ASSERT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                      packed.data()));
    auto round = zelvo::core::brotli_decompress(packed.data(), size);
    ASSERT_TRUE(round.ok()) << round.error();
    EXPECT_EQ(round.value(), text);

    // Half of the stream must be refused, not returned as partial text.
    auto truncated = zelvo::core::brotli_decompress(packed.data(), size / 2);
    EXPECT_FALSE(truncated.ok());
}
