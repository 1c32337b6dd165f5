/*
 * Registers the three capture commands on a dispatcher. Each handler captures `platform` by
 * reference, so it reads the platform's ports when it runs, not when it is registered. The marking
 * commands check `id` with `read_window_id` before touching the platform.
 */
#include "core/capture/capture_commands.h"

#include "core/capture/capture_sources.h"

namespace zelvo::core::capture {

void register_capture_commands(bridge::CommandDispatcher& commands, CapturePlatform& platform) {
    commands.add("list_capture_sources",
                 [&platform](const nlohmann::ordered_json&) -> Result<nlohmann::ordered_json> {
                     auto list = nlohmann::ordered_json::array();
                     for (const auto& source : list_capture_sources(platform.monitors, platform.windows))
                         list.push_back(to_json(source));
                     return list;
                 });
    commands.add(
        "mark_capture_window",
        [&platform](const nlohmann::ordered_json& args) -> Result<nlohmann::ordered_json> {
            auto id = bridge::read_window_id("mark_capture_window", args);
            // The argument error is passed on as the command's error, so the page sees the message
            // that names this command.
            if (!id) return Error{id.error()};
            // The value returned by `mark_capture_window` becomes the command's JSON result. Only
            // this command also receives the restore scheduler.
            return nlohmann::ordered_json(mark_capture_window(platform.titles, platform.restore, id.value()));
        });
    commands.add("unmark_capture_window",
                 [&platform](const nlohmann::ordered_json& args) -> Result<nlohmann::ordered_json> {
                     auto id = bridge::read_window_id("unmark_capture_window", args);
                     if (!id) return Error{id.error()};
                     return nlohmann::ordered_json(unmark_capture_window(platform.titles, id.value()));
                 });
}

}  // namespace zelvo::core::capture
