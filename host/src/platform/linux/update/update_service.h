#pragma once
// The update facility of the Linux host: the core's updater and worker over Qt Network
// and a Qt worker thread, answering on the thread of `context` (the main thread).

#include <QObject>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/ports/installer.h"
#include "core/update/update_worker.h"
#include "core/update/updater.h"
#include "platform/linux/update/linux_installer.h"
#include "platform/linux/update/qt_http_client.h"
#include "platform/linux/update/qt_task_runner.h"

namespace zelvo::linux_host::update {

/// Everything the service is built from; defaults() gives the running client's own.
struct ServiceSettings {
    core::update::UpdateSettings updater;
    std::unique_ptr<ports::Installer> installer;
    /// Test-only: extra trusted certificate authorities for the HTTPS requests.
    QList<QSslCertificate> extra_authorities;

    /// Build-time endpoint and key, the product version, and the running copy's release kind.
    static ServiceSettings defaults();
};

class UpdateService final : public core::update::UpdateOperations {
public:
    /// Answers are delivered through queued calls on `context`'s thread, in order.
    UpdateService(ServiceSettings settings, QObject* context);
    /// Cancels running transfers and waits for the worker, so none outlives the updater.
    ~UpdateService() override;

    void check(const nlohmann::ordered_json& args, Reply reply) override {
        worker_.check(args, std::move(reply));
    }
    void download_and_install(const nlohmann::ordered_json& args, Events events, Reply reply) override {
        worker_.download_and_install(args, std::move(events), std::move(reply));
    }

private:
    QtHttpClient http_;
    std::unique_ptr<ports::Installer> installer_;
    core::update::Updater updater_;
    QtTaskRunner tasks_;
    core::update::UpdateWorker worker_;
};

}  // namespace zelvo::linux_host::update
