/*
 * AssetTable finds embedded files by request path with a linear scan and falls back through
 * ".html", a folder's index and "/index.html". content_type_for picks a content type from the last
 * path part's extension, and brotli_decompress expands a file's compressed bytes into a string.
 */
#include "core/embedded_assets.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace zelvo::core {

// First exact match wins; paths are compared byte for byte, so case matters.
const EmbeddedFile* AssetTable::find(std::string_view path) const {
    for (const auto& file : files_)
        if (file.path == path) return &file;
    return nullptr;
}

const EmbeddedFile* AssetTable::resolve(std::string_view path) const {
    // An empty path becomes "/" and one without a leading slash gets one, so "app" is looked up as
    // "/app".
    std::string p(path.empty() ? "/" : path);
    if (p.front() != '/') p.insert(p.begin(), '/');
    if (const auto* f = find(p)) return f;
    if (const auto* f = find(p + ".html")) return f;
    // "/docs/" tries "/docs/index.html", while "/docs" tries "/docs", "/docs.html", then
    // "/docs/index.html".
    if (const auto* f = find(p.back() == '/' ? p + "index.html" : p + "/index.html")) return f;
    return find("/index.html");
}

std::string_view content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".webp", "image/webp"},
        {".woff2", "font/woff2"},
        {".wasm", "application/wasm"},
        {".txt", "text/plain"},
        {".map", "application/json"},
    }};
    auto slash = path.rfind('/');
    // Only the last path part's dot counts, so "/v1.2/app" has no extension and gets
    // application/octet-stream.
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        // The extension keeps its dot and must match exactly, so ".JS" or ".jpeg" fall through to
        // application/octet-stream.
        auto ext = name.substr(dot);
        for (const auto& [e, type] : kTypes)
            if (e == ext) return type;
    }
    return "application/octet-stream";
}

Result<std::string> brotli_decompress(const unsigned char* data, std::size_t size) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state) return Error{"brotli: out of memory"};
    std::string out;
    std::size_t avail_in = size;
    const std::uint8_t* next_in = data;
    // Starting at NEEDS_MORE_OUTPUT makes the loop run at least once.
    BrotliDecoderResult rc = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    std::array<std::uint8_t, 64 * 1024> chunk{};
    while (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::size_t avail_out = chunk.size();
        std::uint8_t* next_out = chunk.data();
        rc = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
        // Whatever this call wrote into the chunk is kept, chunk.size() minus the space left.
        out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - avail_out);
    }
    BrotliDecoderDestroyInstance(state);
    // The loop stops on any other result; input ending before the stream does yields
    // NEEDS_MORE_INPUT, which is reported here as truncated, like a decoding error.
    if (rc != BROTLI_DECODER_RESULT_SUCCESS) return Error{"brotli: corrupt or truncated data"};
    return out;
}

}  // namespace zelvo::core
