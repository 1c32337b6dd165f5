#pragma once
// The bridge between the page and the host: one small JSON protocol, described here
// and nowhere else.
//
// The host injects a script (page_script()) into the main frame of documents of the
// application's own origin before any page script runs. It defines the frozen global
// `window.__zelvoHost` with `invoke(command, args)`, `listen(event, handler)`,
// `channel(onmessage)` and `deliver(delivery)`.
//
// Page → host. Each request is one XMLHttpRequest (the engine's fetch() cannot reach
// the application's own scheme):
//     POST zelvo://localhost/.bridge?<encodeURIComponent(JSON)>
// with the JSON one of
//     {"invoke": "<command>", "args": {…}}                 run a command
//     {"listen": "<event>", "id": <u32>, "doc": "<token>"} start delivering an event
//     {"unlisten": <u32>, "doc": "<token>"}                stop one listener
// `id` is chosen by the page, `doc` is a random token of the current document: a
// request with a new token means the page was reloaded, so every older listener is gone.
// A channel passed as an argument is serialised as {"__channel": <u32>}.
// The answer body is {"ok": <result>} or {"error": "<text>"}. Requests whose initiator
// is not the application's origin are answered with an error before any work.
//
// Host → page. The host evaluates `window.__zelvoHost.deliver(<JSON>)` in the main
// frame, with the JSON one of
//     {"event": "<event>", "payload": <value>, "listeners": [<u32>, …]}
//     {"channel": <u32>, "message": <value>}
// Scripts are queued in the order they are evaluated, so events reach the page in the
// order they were emitted, and each one reaches its listeners in registration order.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace zelvo::core::bridge {

/// The only origin whose pages get the bridge and may use it.
inline constexpr std::string_view kAppOrigin = "zelvo://localhost";
/// Path of the request endpoint under the application's origin.
inline constexpr std::string_view kEndpointPath = "/.bridge";
/// Name of the global object the page script defines.
inline constexpr std::string_view kGlobalName = "__zelvoHost";

struct InvokeRequest {
    std::string command;
    nlohmann::ordered_json args;
};
struct ListenRequest {
    std::string event;
    std::uint32_t id;
    std::string doc;
};
struct UnlistenRequest {
    std::uint32_t id;
    std::string doc;
};
using Request = std::variant<InvokeRequest, ListenRequest, UnlistenRequest>;

/// Reads one request text; any deviation from the forms above is an error.
Result<Request> parse_request(std::string_view text);

/// Reads `value` as an unsigned 32-bit integer: JSON integers 0…4294967295 only, never
/// a fraction, a string, a negative number or anything larger.
Result<std::uint32_t> read_u32(const nlohmann::ordered_json& value);

/// Answer bodies.
std::string ok_answer(const nlohmann::ordered_json& result);
std::string error_answer(std::string_view message);

/// The script that hands one event to the listed listeners.
std::string event_delivery_script(std::string_view event, const nlohmann::ordered_json& payload,
                                  const std::vector<std::uint32_t>& listeners);
/// The script that hands one message to a channel.
std::string channel_delivery_script(std::uint32_t channel, const nlohmann::ordered_json& message);

/// The page side of the protocol, injected before any page script.
std::string_view page_script();

}  // namespace zelvo::core::bridge
