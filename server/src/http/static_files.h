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

    /// The answer for a GET of the decoded `path`, or nothing when it is not ours to answer.
    /// `raw_path`, the path as sent (empty: same as `path`), is checked for encoded
    /// separators. Only files that resolve inside the folder are ever read.
    [[nodiscard]] std::optional<Response> serve(const std::string& path,
                                                const std::string& raw_path = {}) const;

    /// Content type for a file name by its extension.
    static std::string content_type_for(const std::string& name);

private:
    std::optional<Response> read_file(const std::filesystem::path& relative) const;

    std::filesystem::path root_;
    std::filesystem::path real_root_;  ///< `root_` with links resolved, for the containment check
};

}  // namespace zelvo::http
