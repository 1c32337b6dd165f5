#pragma once
// The updater's HTTP client over WinHTTP: blocking GETs called from the background
// worker, the body handed on in bounded pieces.

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <mutex>

#include "core/ports/http_client.h"

namespace zelvo::windows_host {

class WinHttpClient final : public ports::HttpClient {
public:
    /// Which addresses a client may fetch. Releases and installers come over HTTPS only;
    /// plain HTTP exists for tests against a loopback server.
    enum class Schemes { https_only, https_and_plain_http };

    explicit WinHttpClient(Schemes schemes = Schemes::https_only);
    ~WinHttpClient() override;
    WinHttpClient(const WinHttpClient&) = delete;
    WinHttpClient& operator=(const WinHttpClient&) = delete;

    core::Result<int> get(const ports::HttpRequest& request,
                          const std::function<bool(const ports::HttpResponseHead&)>& on_head,
                          const std::function<bool(std::span<const std::uint8_t>)>& on_chunk) override;

    /// Ends the transfer under way, if any, and every later one: a quitting client must
    /// not wait for a long download. Safe from any thread.
    void cancel();

private:
    Schemes schemes_;
    HINTERNET session_ = nullptr;
    std::atomic<bool> cancelled_{false};
    /// The request a blocking call is waiting on; closing it from cancel() wakes that call.
    std::mutex active_mutex_;
    HINTERNET active_ = nullptr;
};

}  // namespace zelvo::windows_host
