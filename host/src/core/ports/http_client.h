#pragma once
// The HTTP facility the updater calls; each platform back-end implements it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"

namespace zelvo::ports {

using Headers = std::vector<std::pair<std::string, std::string>>;

/// One GET request.
struct HttpRequest {
    std::string url;
    Headers headers;
    /// Longest wait for the next byte; zero keeps the back-end's default.
    std::chrono::milliseconds timeout{0};
};

/// Status line and announced length of an answer, known before its body.
struct HttpResponseHead {
    int status = 0;
    std::optional<std::uint64_t> content_length;
};

/// Blocking HTTPS client, called only from background workers.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    /// Runs one GET. `on_head` sees the status and length once; returning false stops
    /// before the body. `on_chunk` then receives the body piece by piece, in order;
    /// returning false stops the transfer there. Answers the status (also after a stop
    /// asked for by a callback), or an Error when the transfer itself failed.
    virtual core::Result<int> get(const HttpRequest& request,
                                  const std::function<bool(const HttpResponseHead&)>& on_head,
                                  const std::function<bool(std::span<const std::uint8_t>)>& on_chunk) = 0;
};

}  // namespace zelvo::ports
