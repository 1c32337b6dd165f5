/*
 * Answers the page's request texts and pushes events and channel messages to it as script through
 * the web view. Listen requests answered by handle fill the event registry that emit reads, so an
 * event reaches the page only after some listen for it; send needs no registration.
 */
#include "core/bridge/bridge.h"

#include <type_traits>

#include "core/bridge/protocol.h"

namespace zelvo::core::bridge {

std::string Bridge::handle(std::string_view origin, std::string_view request) {
    // Checked before parsing, so a request from a refused origin never reaches the dispatcher or
    // the registry.
    if (origin != kAppOrigin) return error_answer("the host bridge is not available to this origin");
    auto parsed = parse_request(request);
    if (!parsed) return error_answer(parsed.error());

    return std::visit(
        [this](auto& r) -> std::string {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, InvokeRequest>) {
                auto result = commands_.dispatch(r.command, r.args);
                return result ? ok_answer(result.value()) : error_answer(result.error());
            } else if constexpr (std::is_same_v<T, ListenRequest>) {
                events_.listen(r.doc, r.event, r.id);
                return ok_answer(r.id);
            } else {
                events_.unlisten(r.doc, r.id);
                return ok_answer(nullptr);
            }
        },
        parsed.value());
}

bool Bridge::emit(std::string_view event, const nlohmann::ordered_json& payload) {
    const auto ids = events_.listeners(event);
    // With no listener nothing is evaluated, and it still counts as delivered.
    if (ids.empty()) return true;
    return view_.evaluate(event_delivery_script(event, payload, ids));
}

bool Bridge::send(std::uint32_t channel, const nlohmann::ordered_json& message) {
    return view_.evaluate(channel_delivery_script(channel, message));
}

}  // namespace zelvo::core::bridge
