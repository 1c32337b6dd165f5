#pragma once
// The update operations as the page calls them: the updater's slow work goes to the
// background lane, and every answer and event comes back on the main thread in order.

#include <nlohmann/json.hpp>

#include "core/ports/tasks.h"
#include "core/update/update_commands.h"
#include "core/update/updater.h"

namespace zelvo::core::update {

class UpdateWorker final : public UpdateOperations {
public:
    /// `updater` and `tasks` must outlive every task this worker hands to `tasks`.
    UpdateWorker(Updater& updater, ports::TaskRunner& tasks) : updater_(updater), tasks_(tasks) {}

    /// Answers an update descriptor or null.
    void check(const nlohmann::ordered_json& args, Reply reply) override;
    /// Sends the download events to `events`, then null or the error to `reply`.
    void download_and_install(const nlohmann::ordered_json& args, Events events, Reply reply) override;

private:
    Updater& updater_;
    ports::TaskRunner& tasks_;
};

}  // namespace zelvo::core::update
