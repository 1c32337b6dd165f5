#pragma once
// Serves the built interface from a folder for browsers, with the single-page fallback:
// any unknown path that is not an API path answers with index.html.

#include <filesystem>
#include <optional>
#include <string>

#include "http/message.h"

namespace zelvo::http {

class StaticFiles {
public:
    /// `root` may be empty: then only the built-in account documents are served.
    explicit StaticFiles(std::filesystem::path root);

    /// The answer for a GET of `path`, or nothing when it is not ours to answer.
    [[nodiscard]] std::optional<Response> serve(const std::string& path) const;

    /// Content type for a file name by its extension.
    static std::string content_type_for(const std::string& name);

private:
    std::optional<Response> read_file(const std::filesystem::path& relative) const;

    std::filesystem::path root_;
};

}  // namespace zelvo::http
