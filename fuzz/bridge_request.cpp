// The page's bridge requests as the host answers them: any text the page (or a page of
// another origin) can send reaches Bridge::handle. Every answer must be one ASCII JSON
// object holding "ok" or "error", and the events it registers must serialise.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/bridge/bridge.h"
#include "core/bridge/protocol.h"
#include "core/ports/web_view.h"

namespace {

using json = nlohmann::ordered_json;
using namespace zelvo::core;

/// Keeps the scripts the bridge hands to the page and checks each is pure ASCII.
class PageView : public zelvo::ports::WebView {
public:
    bool evaluate(std::string script) override {
        for (unsigned char c : script)
            if (c >= 0x80) std::abort();
        return true;
    }
};

void check_answer(const std::string& answer) {
    for (unsigned char c : answer)
        if (c >= 0x80) std::abort();  // the page evaluates it as script text
    auto parsed = json::parse(answer, nullptr, false);
    if (!parsed.is_object() || parsed.size() != 1 || !(parsed.contains("ok") || parsed.contains("error")))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PageView view;
    bridge::Bridge host(view);
    // The shapes of the real commands: one echoes its arguments back, one reads a window
    // id as the capture commands do.
    host.commands().add("echo", [](const json& args) -> Result<json> { return args; });
    host.commands().add("mark_capture_window", [](const json& args) -> Result<json> {
        auto id = bridge::read_window_id("mark_capture_window", args);
        if (!id) return Error{id.error()};
        return json(id.value() % 2 == 0);
    });

    check_answer(host.handle(bridge::kAppOrigin, text));
    // A second request from the same document, so that listener bookkeeping is exercised.
    check_answer(host.handle(bridge::kAppOrigin, text));
    auto refused = host.handle("https://example.test", text);
    if (refused.find("\"error\"") == std::string::npos) std::abort();

    // Whatever was registered, events with any payload reach the page as ASCII script.
    auto parsed = bridge::parse_request(text);
    if (parsed) {
        if (auto* listen = std::get_if<bridge::ListenRequest>(&parsed.value())) {
            host.emit(listen->event, json{{"event", listen->event}, {"doc", listen->doc}});
            host.send(listen->id, json(listen->event));
        } else if (auto* invoke = std::get_if<bridge::InvokeRequest>(&parsed.value())) {
            host.emit(invoke->command, invoke->args);
        }
    }
    return 0;
}
