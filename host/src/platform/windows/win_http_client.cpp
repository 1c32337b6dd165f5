#include "platform/windows/win_http_client.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "platform/windows/win_text.h"

namespace zelvo::windows_host {

using core::Error;
using core::Result;

namespace {

/// Without a caller's time-out a stalled transfer still ends after this long without data.
constexpr int kDefaultTransferTimeoutMs = 30'000;
/// Bounded buffering: the body is handed on in pieces of at most this size.
constexpr DWORD kChunkBytes = 64 * 1024;

/// A WinHTTP handle closed at the end of its scope.
class InternetHandle {
public:
    explicit InternetHandle(HINTERNET h = nullptr) : h_(h) {}
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    ~InternetHandle() {
        if (h_) ::WinHttpCloseHandle(h_);
    }
    HINTERNET get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    /// Gives the handle up without closing it (someone else closed it).
    void forget() { h_ = nullptr; }

private:
    HINTERNET h_;
};

/// The system's text for a WinHTTP or Win32 error, in the language of the system.
std::string error_text(const char* what, DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE;
    DWORD length = ::FormatMessageW(flags, ::GetModuleHandleW(L"winhttp.dll"), code, 0,
                                    reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = std::string(what) + " failed (" + std::to_string(code) + ")";
    if (length > 0 && buffer) {
        std::wstring message(buffer, length);
        while (!message.empty() &&
               (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
            message.pop_back();
        if (!message.empty()) text += ": " + utf8_from_wide(message);
    }
    if (buffer) ::LocalFree(buffer);
    return text;
}

std::optional<std::uint64_t> content_length(HINTERNET request) {
    wchar_t value[32] = {};
    DWORD size = sizeof value;
    if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, value,
                               &size, WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    std::string digits = utf8_from_wide(std::wstring_view(value, size / sizeof(wchar_t)));
    std::uint64_t length = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return length;
}

}  // namespace

WinHttpClient::WinHttpClient(Schemes schemes) : schemes_(schemes) {
    session_ = ::WinHttpOpen(L"Zelvo", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0);
    if (session_) {
        DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
#ifdef WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3
        protocols |= WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
#endif
        // Older systems without TLS 1.3 refuse the whole set; TLS 1.2 alone then.
        if (!::WinHttpSetOption(session_, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
            protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
            ::WinHttpSetOption(session_, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
        }
    }
}

WinHttpClient::~WinHttpClient() {
    if (session_) ::WinHttpCloseHandle(session_);
}

void WinHttpClient::cancel() {
    cancelled_ = true;
    std::lock_guard lock(active_mutex_);
    if (active_) {
        ::WinHttpCloseHandle(active_);
        active_ = nullptr;
    }
}

Result<int> WinHttpClient::get(const ports::HttpRequest& request,
                               const std::function<bool(const ports::HttpResponseHead&)>& on_head,
                               const std::function<bool(std::span<const std::uint8_t>)>& on_chunk) {
    if (!session_) return Error{error_text("WinHttpOpen", ::GetLastError())};
    if (cancelled_) return Error{"the request was cancelled"};

    std::wstring url = wide_from_utf8(request.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) ||
        parts.dwHostNameLength == 0)
        return Error{"not an HTTPS address: " + request.url};
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    if (!secure && !(parts.nScheme == INTERNET_SCHEME_HTTP && schemes_ == Schemes::https_and_plain_http))
        return Error{"not an HTTPS address: " + request.url};

    std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
    target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (target.empty()) target = L"/";

    InternetHandle connection(::WinHttpConnect(session_, host.c_str(), parts.nPort, 0));
    if (!connection) return Error{error_text("WinHttpConnect", ::GetLastError())};
    InternetHandle req(::WinHttpOpenRequest(connection.get(), L"GET", target.c_str(), nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                            secure ? WINHTTP_FLAG_SECURE : 0));
    if (!req) return Error{error_text("WinHttpOpenRequest", ::GetLastError())};

    // Redirects are followed, but never from HTTPS down to plain HTTP.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    ::WinHttpSetOption(req.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    const int wait =
        request.timeout.count() > 0 ? static_cast<int>(request.timeout.count()) : kDefaultTransferTimeoutMs;
    ::WinHttpSetTimeouts(req.get(), wait, wait, wait, wait);
    // Waiting for the answer's head has its own limit (not the receive one above).
    DWORD head_wait = static_cast<DWORD>(wait);
    ::WinHttpSetOption(req.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &head_wait, sizeof head_wait);

    for (const auto& [name, value] : request.headers) {
        std::wstring line = wide_from_utf8(name + ": " + value);
        if (!::WinHttpAddRequestHeaders(req.get(), line.c_str(), static_cast<DWORD>(line.size()),
                                        WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
            return Error{error_text("WinHttpAddRequestHeaders", ::GetLastError())};
    }

    {
        std::lock_guard lock(active_mutex_);
        if (cancelled_) return Error{"the request was cancelled"};
        active_ = req.get();
    }
    // Every way out of here clears the active request; when cancel() closed it, it is
    // no longer ours to close.
    struct Release {
        WinHttpClient& self;
        InternetHandle& req;
        ~Release() {
            std::lock_guard lock(self.active_mutex_);
            if (self.active_ == req.get())
                self.active_ = nullptr;
            else
                req.forget();
        }
    } release{*this, req};

    auto failure = [&](const char* what) -> Result<int> {
        DWORD code = ::GetLastError();
        if (cancelled_) return Error{"the request was cancelled"};
        return Error{error_text(what, code)};
    };

    if (!::WinHttpSendRequest(req.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
        return failure("WinHttpSendRequest");
    if (!::WinHttpReceiveResponse(req.get(), nullptr)) return failure("WinHttpReceiveResponse");

    DWORD status = 0;
    DWORD size = sizeof status;
    if (!::WinHttpQueryHeaders(req.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return failure("WinHttpQueryHeaders");
    const int code = static_cast<int>(status);

    ports::HttpResponseHead head;
    head.status = code;
    head.content_length = content_length(req.get());
    if (!on_head(head)) return code;

    std::vector<std::uint8_t> buffer(kChunkBytes);
    std::uint64_t received = 0;
    for (;;) {
        // What has arrived, then at most a buffer of it: a slow body is handed on as it
        // comes rather than once a whole buffer is full.
        DWORD available = 0;
        DWORD read = 0;
        if (!::WinHttpQueryDataAvailable(req.get(), &available) ||
            (available > 0 &&
             !::WinHttpReadData(req.get(), buffer.data(), std::min(available, kChunkBytes), &read))) {
            Result<int> broken = failure("reading the answer");
            if (cancelled_) return broken;
            // An HTTP error status is an answer; a broken transfer of a good answer is not.
            return code >= 200 && code <= 299 ? broken : Result<int>{code};
        }
        if (read == 0) break;
        received += read;
        if (!on_chunk({buffer.data(), read})) return code;
        if (cancelled_) return Error{"the request was cancelled"};
    }
    // A connection closed early can end like a finished body; the announced length tells.
    if (code >= 200 && code <= 299 && head.content_length && received < *head.content_length)
        return Error{"the connection closed after " + std::to_string(received) + " of " +
                     std::to_string(*head.content_length) + " bytes"};
    return code;
}

}  // namespace zelvo::windows_host
