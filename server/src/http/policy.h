#pragma once
// What the network layer asks the service about a request before the router sees it.
// Any member may be empty; the network layer then uses its own plain default.

#include <cstdint>
#include <functional>
#include <string>

namespace zelvo::http {

struct Policy {
    /// The largest body accepted for a request to the decoded `path`.
    std::function<std::uint64_t(const std::string& path)> body_limit;
    /// The refusal's text when a body to `path` is over its limit.
    std::function<std::string(const std::string& path)> too_large_message;
    /// `path` as the access log may show it: keys that travel in paths masked.
    std::function<std::string(const std::string& path)> log_path;
};

}  // namespace zelvo::http
