#pragma once
// The two update operations on the bridge.
//
// The bridge's commands answer synchronously on the main thread, while the update work
// runs on background workers and takes seconds to minutes. So each operation takes a
// page channel `reply` as an argument: the command itself answers null at once, the
// worker does the work, and the outcome arrives later through `reply` as exactly one
// message {"ok": <result>} or {"error": "<text>"}.
//
//   update_check                {reply: channel, headers?: {…}, timeout?: ms}
//       reply: {"ok": <update descriptor> | null} or {"error": text}
//   update_download_and_install {rid: number, onEvent: channel, reply: channel}
//       onEvent: Started / Progress… / Finished messages, in order
//       reply:   {"ok": null} or {"error": text}

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>

#include "core/bridge/dispatcher.h"
#include "core/result.h"
#include "core/update/bridge_args.h"

namespace zelvo::core::update {

/// The update operations as a back-end runs them: off the main thread, with every
/// callback delivered back on the main thread in order.
class UpdateOperations {
public:
    using Reply = std::function<void(Result<nlohmann::ordered_json>)>;
    using Events = std::function<void(const nlohmann::ordered_json&)>;

    virtual ~UpdateOperations() = default;
    virtual void check(const nlohmann::ordered_json& args, Reply reply) = 0;
    virtual void download_and_install(const nlohmann::ordered_json& args, Events events, Reply reply) = 0;
};

/// Sends one message through the page channel with that id.
using ChannelSend = std::function<bool(std::uint32_t channel, const nlohmann::ordered_json& message)>;

/// Registers update_check and update_download_and_install with `commands`.
void register_update_commands(bridge::CommandDispatcher& commands, UpdateOperations& operations,
                              ChannelSend send);

}  // namespace zelvo::core::update
