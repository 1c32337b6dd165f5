/*
 * Builds the Linux update service: defaults() gathers the updater's endpoint, key, version and
 * platform keys and picks an installer by the running copy's release kind, and the constructor
 * wires these parts together.
 */
#include "platform/linux/update/update_service.h"

#include "core/app_config.h"
#include "core/update/manifest.h"
#include "core/update/update_config.h"

namespace zelvo::linux_host::update {

ServiceSettings ServiceSettings::defaults() {
    ServiceSettings s;
    auto running = detect_running_install();
    s.updater.endpoint = std::string(core::update::update_endpoint());
    s.updater.public_key = std::string(core::update::update_public_key());
    s.updater.current_version = std::string(core::app_identity().version);
    // With no detected install, the platform keys are built from an empty kind.
    s.updater.platform_keys =
        core::update::platform_keys("linux-x86_64", running ? to_string(running->kind) : std::string_view{});
    if (!running)
        s.installer = std::make_unique<UnsupportedInstaller>();
    else if (running->kind == ReleaseKind::appimage)
        s.installer = std::make_unique<AppImageInstaller>(running->path);
    else
        s.installer = std::make_unique<PackageInstaller>();
    return s;
}

// Members initialise in declaration order, so updater_ receives an already built http_ and
// installer_, and worker_ an already built tasks_.
UpdateService::UpdateService(ServiceSettings settings, QObject* context)
    : http_(std::move(settings.extra_authorities)),
      installer_(std::move(settings.installer)),
      updater_(std::move(settings.updater), http_, *installer_),
      tasks_(context),
      worker_(updater_, tasks_) {}

UpdateService::~UpdateService() {
    // Cancelling first keeps wait() from blocking on a long download.
    http_.cancel_all();
    tasks_.wait();
}

}  // namespace zelvo::linux_host::update
