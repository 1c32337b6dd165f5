#pragma once
// Serves the built interface from a folder for browsers, with the single-page fallback:
// any unknown path that is not an API path answers with index.html. Text files are
// compressed once, ahead of their requests (brotli and gzip, on a thread of their own
// started with the service), and answered compressed to browsers that accept it.

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "http/message.h"

namespace zelvo::http {

class StaticFiles {
public:
    /// `root` may be empty: then only the built-in account documents are served.
    explicit StaticFiles(std::filesystem::path root);
    ~StaticFiles();
    StaticFiles(const StaticFiles&) = delete;
    StaticFiles& operator=(const StaticFiles&) = delete;

    /// The answer for a GET of the decoded `path`, or nothing when it is not ours to answer.
    /// `raw_path`, the path as sent (empty: same as `path`), is checked for encoded
    /// separators. Only files that resolve inside the folder are ever read.
    /// `accept_encoding` is the request's Accept-Encoding: a compressed copy that is
    /// ready and current is answered with its Content-Encoding.
    [[nodiscard]] std::optional<Response> serve(const std::string& path, const std::string& raw_path = {},
                                                const std::string& accept_encoding = {}) const;

    /// Waits until the compressed copies made at start are ready (tests).
    void wait_until_packed() const;

    /// Content type for a file name by its extension.
    static std::string content_type_for(const std::string& name);

    /// Whether an Accept-Encoding value accepts `coding` ("br", "gzip"): listed without q=0.
    static bool accepts(const std::string& accept_encoding, const std::string& coding);

private:
    /// The compressed copies of one file, made from the version of the given time and size.
    struct Packed {
        std::filesystem::file_time_type written;
        std::uintmax_t size = 0;
        std::string brotli, gzip;
    };

    std::optional<Response> read_file(const std::filesystem::path& relative,
                                      const std::string& accept_encoding) const;
    void pack_all();

    std::filesystem::path root_;
    std::filesystem::path real_root_;  ///< `root_` with links resolved, for the containment check

    mutable std::mutex mutex_;
    mutable std::condition_variable packed_cv_;
    bool packing_done_ = true;
    bool stopping_ = false;
    std::unordered_map<std::string, std::shared_ptr<const Packed>> packed_;  ///< by resolved path
    std::thread packer_;
};

}  // namespace zelvo::http
