#include "core/bridge/protocol.h"

#include <limits>

namespace zelvo::core::bridge {

using json = nlohmann::ordered_json;

Result<std::uint32_t> read_u32(const json& value) {
    // Floats are refused even when whole: the page sends integers as integers.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(n);
    } else if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n >= 0 && n <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(n);
    }
    return Error{"expected an unsigned 32-bit integer"};
}

namespace {

Result<Request> malformed() { return Error{"malformed bridge request"}; }

// Command arguments are flat records; a request nested deeper than this is refused before
// parsing, since copying and writing back a deep value recurse once per level and a request
// can carry megabytes of brackets.
constexpr int kMaxNesting = 32;

bool nested_within(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

Result<std::string> read_doc(const json& message) {
    auto doc = message.find("doc");
    if (doc == message.end() || !doc->is_string() || doc->get_ref<const std::string&>().empty())
        return Error{"malformed bridge request"};
    return doc->get<std::string>();
}

}  // namespace

Result<Request> parse_request(std::string_view text) {
    if (!nested_within(text, kMaxNesting)) return malformed();
    json message = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!message.is_object()) return malformed();

    if (auto cmd = message.find("invoke"); cmd != message.end()) {
        if (!cmd->is_string() || message.size() > 2) return malformed();
        json args = json::object();
        if (auto a = message.find("args"); a != message.end()) {
            if (!a->is_object()) return Error{"command arguments must be an object"};
            args = *a;
        }
        return Request{InvokeRequest{cmd->get<std::string>(), std::move(args)}};
    }
    if (auto event = message.find("listen"); event != message.end()) {
        auto id = message.find("id");
        auto doc = read_doc(message);
        if (!event->is_string() || id == message.end() || !doc) return malformed();
        auto n = read_u32(*id);
        if (!n) return malformed();
        return Request{ListenRequest{event->get<std::string>(), n.value(), std::move(doc.value())}};
    }
    if (auto id = message.find("unlisten"); id != message.end()) {
        auto n = read_u32(*id);
        auto doc = read_doc(message);
        if (!n || !doc) return malformed();
        return Request{UnlistenRequest{n.value(), std::move(doc.value())}};
    }
    return malformed();
}

namespace {

// ASCII-only JSON is a valid JavaScript expression whatever the payload holds. Texts
// from the system (paths, titles, error messages) are bytes that may not be UTF-8; they
// reach the page with U+FFFD in place of each bad sequence, since a throwing dump would
// end the client from inside the web view's callback.
std::string as_script_literal(const json& value) {
    return value.dump(-1, ' ', /*ensure_ascii=*/true, json::error_handler_t::replace);
}

std::string deliver_call(const json& delivery) {
    std::string script = "window.";
    script += kGlobalName;
    script += "&&window.";
    script += kGlobalName;
    script += ".deliver(";
    script += as_script_literal(delivery);
    script += ");";
    return script;
}

}  // namespace

std::string ok_answer(const json& result) { return as_script_literal(json{{"ok", result}}); }

std::string error_answer(std::string_view message) {
    return as_script_literal(json{{"error", std::string(message)}});
}

std::string event_delivery_script(std::string_view event, const json& payload,
                                  const std::vector<std::uint32_t>& listeners) {
    return deliver_call(json{{"event", std::string(event)}, {"payload", payload}, {"listeners", listeners}});
}

std::string channel_delivery_script(std::uint32_t channel, const json& message) {
    return deliver_call(json{{"channel", channel}, {"message", message}});
}

}  // namespace zelvo::core::bridge
