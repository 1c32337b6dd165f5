/*
 * Runs the updater's blocking calls on the task runner's background lane and posts every reply and
 * event to the main thread. Argument errors are posted too, so a reply never runs inside the call
 * that started it.
 */
#include "core/update/update_worker.h"

#include "core/update/bridge_args.h"

namespace zelvo::core::update {

using json = nlohmann::ordered_json;

void UpdateWorker::check(const json& args, Reply reply) {
    auto options = read_check_args(args);
    if (!options) {
        tasks_.post_to_main([reply, error = options.error()] { reply(Error{error}); });
        return;
    }
    tasks_.run_in_background([this, options = options.value(), reply] {
        auto found = updater_.check(options);
        // This is only a placeholder; both branches below overwrite it.
        Result<json> answer = Error{""};
        if (!found)
            answer = Error{found.error()};
        else
            answer = found.value() ? to_json(*found.value()) : json(nullptr);
        tasks_.post_to_main([reply, answer] { reply(answer); });
    });
}

void UpdateWorker::download_and_install(const json& args, Events events, Reply reply) {
    auto rid = read_rid_arg(args);
    if (!rid) {
        tasks_.post_to_main([reply, error = rid.error()] { reply(Error{error}); });
        return;
    }
    tasks_.run_in_background([this, rid = rid.value(), events, reply] {
        // Each event is posted on its own, so the page gets Started, Progress and Finished ahead
        // of the final reply, which is posted afterwards.
        auto done = updater_.download_and_install(rid, [this, events](const json& event) {
            tasks_.post_to_main([events, event] { events(event); });
        });
        Result<json> answer = done ? Result<json>(json(nullptr)) : Result<json>(Error{done.error()});
        tasks_.post_to_main([reply, answer] { reply(answer); });
    });
}

}  // namespace zelvo::core::update
