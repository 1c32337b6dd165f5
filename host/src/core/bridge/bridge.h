#pragma once
// The host's end of the bridge: answers the page's requests and emits events to it.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/bridge/dispatcher.h"
#include "core/bridge/event_registry.h"
#include "core/ports/web_view.h"

namespace zelvo::core::bridge {

/// Sends host events to the page; the tray and the window lifecycle talk through this.
class EventSink {
public:
    virtual ~EventSink() = default;
    /// Delivers `payload` to every listener of `event`; false when it could not be sent.
    virtual bool emit(std::string_view event, const nlohmann::ordered_json& payload) = 0;
};

class Bridge : public EventSink {
public:
    explicit Bridge(ports::WebView& view) : view_(view) {}

    CommandDispatcher& commands() { return commands_; }

    /// Answers one request text (protocol.h) sent by a document of `origin`.
    /// Requests from any origin but the application's are refused before any work.
    std::string handle(std::string_view origin, std::string_view request);

    bool emit(std::string_view event, const nlohmann::ordered_json& payload) override;

    /// Sends one message through the page's channel `channel`.
    bool send(std::uint32_t channel, const nlohmann::ordered_json& message);

private:
    ports::WebView& view_;
    CommandDispatcher commands_;
    EventRegistry events_;
};

}  // namespace zelvo::core::bridge
