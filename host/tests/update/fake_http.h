/*
 * Serves get by looking up the request's URL in answers, calling on_head with the status and an
 * optional length, then on_chunk with the body in slices. An unknown URL fails with "Host not
 * found" before any callback, while a refused head, a stopped body or a full body all return the
 * answer's status.
 */
#pragma once
// An in-memory HttpClient: fixed answers per address, every request recorded.

#include <map>
#include <string>
#include <vector>

#include "core/ports/http_client.h"

namespace zelvo::test {

// One fixed answer: status, body and how it is delivered.
struct FakeAnswer {
    int status = 200;
    std::string body;
    /// Bytes per chunk handed to the caller.
    std::size_t chunk = 1000;
    // When false, the head leaves content_length empty, as a response without a length would.
    bool announce_length = true;
    /// Fails the transfer after the head, as a dropped connection would.
    bool break_after_head = false;
};

class FakeHttp final : public ports::HttpClient {
public:
    std::map<std::string, FakeAnswer> answers;
    std::vector<ports::HttpRequest> requests;

    core::Result<int> get(const ports::HttpRequest& request,
                          const std::function<bool(const ports::HttpResponseHead&)>& on_head,
                          const std::function<bool(std::span<const std::uint8_t>)>& on_chunk) override {
        requests.push_back(request);
        auto it = answers.find(request.url);
        // The request is recorded before the lookup, so failed requests are counted too.
        if (it == answers.end()) return core::Error{"Host not found"};
        const auto& a = it->second;
        ports::HttpResponseHead head{a.status, std::nullopt};
        if (a.announce_length) head.content_length = a.body.size();
        // A refused head ends the transfer without any body and still returns the status.
        if (!on_head(head)) return a.status;
        if (a.break_after_head) return core::Error{"Connection closed"};
        // A body of 2500 bytes with chunk 1000 arrives as 1000, 1000 and 500 bytes; on_chunk
        // returning false stops the remaining slices.
        for (std::size_t at = 0; at < a.body.size(); at += a.chunk) {
            auto piece = std::string_view(a.body).substr(at, a.chunk);
            if (!on_chunk({reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()})) break;
        }
        return a.status;
    }

    // Returns the first header with exactly this name from the index-th recorded request, or an
    // empty string if it has none; at() throws for an index past the recorded requests.
    std::string header(std::size_t index, const std::string& name) const {
        for (const auto& [n, v] : requests.at(index).headers)
            if (n == name) return v;
        return {};
    }
};

}  // namespace zelvo::test
