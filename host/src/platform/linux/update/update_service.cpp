#include "platform/linux/update/update_service.h"

#include "core/app_config.h"
#include "core/update/bridge_args.h"
#include "core/update/manifest.h"
#include "core/update/update_config.h"

namespace zelvo::linux_host::update {

using core::Error;
using json = nlohmann::ordered_json;

ServiceSettings ServiceSettings::defaults() {
    ServiceSettings s;
    auto running = detect_running_install();
    s.updater.endpoint = std::string(core::update::update_endpoint());
    s.updater.public_key = std::string(core::update::update_public_key());
    s.updater.current_version = std::string(core::app_identity().version);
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

UpdateService::UpdateService(ServiceSettings settings, QObject* context)
    : http_(std::move(settings.extra_authorities)),
      installer_(std::move(settings.installer)),
      updater_(std::move(settings.updater), http_, *installer_),
      context_(context) {
    // One worker: a check and an install never race for the same pending update, and
    // events of one download cannot interleave with another's.
    workers_.setMaxThreadCount(1);
}

UpdateService::~UpdateService() {
    http_.cancel_all();
    workers_.waitForDone();
}

void UpdateService::post(std::function<void()> fn) {
    if (context_) QMetaObject::invokeMethod(context_.data(), std::move(fn), Qt::QueuedConnection);
}

void UpdateService::check(const json& args, Reply reply) {
    auto options = core::update::read_check_args(args);
    if (!options) {
        post([reply, error = options.error()] { reply(Error{error}); });
        return;
    }
    workers_.start([this, options = options.value(), reply] {
        auto found = updater_.check(options);
        core::Result<json> answer = Error{""};
        if (!found)
            answer = Error{found.error()};
        else
            answer = found.value() ? core::update::to_json(*found.value()) : json(nullptr);
        post([reply, answer] { reply(answer); });
    });
}

void UpdateService::download_and_install(const json& args, Events events, Reply reply) {
    auto rid = core::update::read_rid_arg(args);
    if (!rid) {
        post([reply, error = rid.error()] { reply(Error{error}); });
        return;
    }
    workers_.start([this, rid = rid.value(), events, reply] {
        auto done = updater_.download_and_install(
            rid, [this, events](const json& event) { post([events, event] { events(event); }); });
        core::Result<json> answer =
            done ? core::Result<json>(json(nullptr)) : core::Result<json>(Error{done.error()});
        post([reply, answer] { reply(answer); });
    });
}

}  // namespace zelvo::linux_host::update
