#pragma once
// HTTPS GET for the updater through Qt Network. Each call runs its own network manager
// and event loop on the calling worker thread, so it never touches the main thread.

#include <QList>
#include <QSslCertificate>
#include <atomic>

#include "core/ports/http_client.h"

namespace zelvo::linux_host::update {

class QtHttpClient final : public ports::HttpClient {
public:
    /// `extra_authorities` are trusted in addition to the system's certificate
    /// authorities; certificate checks stay on. Only tests pass any.
    explicit QtHttpClient(QList<QSslCertificate> extra_authorities = {})
        : extra_authorities_(std::move(extra_authorities)) {}

    core::Result<int> get(const ports::HttpRequest& request,
                          const std::function<bool(const ports::HttpResponseHead&)>& on_head,
                          const std::function<bool(std::span<const std::uint8_t>)>& on_chunk) override;

    /// Ends every running and later request with an error; used when the client quits.
    void cancel_all() { cancelled_ = true; }

private:
    QList<QSslCertificate> extra_authorities_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace zelvo::linux_host::update
