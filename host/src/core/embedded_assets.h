#pragma once
// The interface's built files, Brotli-compressed into the executable and served from
// memory under the application's private origin.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"

namespace zelvo::core {

/// One file of the table: its absolute path ("/index.html") and compressed bytes.
struct EmbeddedFile {
    std::string_view path;
    const unsigned char* data;
    std::size_t size;
};

/// Looks files up by the page's request path.
class AssetTable {
public:
    explicit AssetTable(std::span<const EmbeddedFile> files) : files_(files) {}

    /// Resolves a request path: the exact file, else with ".html", else the folder's
    /// "index.html", else "/index.html" so inner paths still load the page.
    /// Null only when the table has no "/index.html" either.
    [[nodiscard]] const EmbeddedFile* resolve(std::string_view path) const;

    [[nodiscard]] std::size_t size() const { return files_.size(); }

private:
    [[nodiscard]] const EmbeddedFile* find(std::string_view path) const;

    std::span<const EmbeddedFile> files_;
};

/// Content type for a path, by its extension.
std::string_view content_type_for(std::string_view path);

/// Decompresses a Brotli stream.
Result<std::string> brotli_decompress(const unsigned char* data, std::size_t size);

/// The table compiled into this executable (generated at build time).
std::span<const EmbeddedFile> embedded_files();

}  // namespace zelvo::core
