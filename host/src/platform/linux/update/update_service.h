#pragma once
// The update facility of the Linux host: the core updater over Qt Network, run on
// background workers, answering on the thread of `context` (the main thread).

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/result.h"
#include "core/update/update_commands.h"
#include "core/update/updater.h"
#include "platform/linux/update/linux_installer.h"
#include "platform/linux/update/qt_http_client.h"

namespace zelvo::linux_host::update {

/// Everything the service is built from; defaults() gives the running client's own.
struct ServiceSettings {
    core::update::UpdateSettings updater;
    std::unique_ptr<core::update::Installer> installer;
    /// Test-only: extra trusted certificate authorities for the HTTPS requests.
    QList<QSslCertificate> extra_authorities;

    /// Build-time endpoint and key, the product version, and the running copy's release kind.
    static ServiceSettings defaults();
};

class UpdateService final : public core::update::UpdateOperations {
public:
    /// Answers are delivered through queued calls on `context`'s thread, in order.
    UpdateService(ServiceSettings settings, QObject* context);
    /// Waits for running workers, so none outlives the updater.
    ~UpdateService() override;

    /// The check: answers an update descriptor or null.
    void check(const nlohmann::ordered_json& args, Reply reply) override;

    /// Download and install: events go to `events`, then null or the error to `reply`.
    void download_and_install(const nlohmann::ordered_json& args, Events events, Reply reply) override;

private:
    void post(std::function<void()> fn);

    QtHttpClient http_;
    std::unique_ptr<core::update::Installer> installer_;
    core::update::Updater updater_;
    QPointer<QObject> context_;
    QThreadPool workers_;
};

}  // namespace zelvo::linux_host::update
