#pragma once
// Commands the page may call, by name.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace zelvo::core::bridge {

/// A command's work: its argument object in, its result (any JSON value) out.
using CommandHandler = std::function<Result<nlohmann::ordered_json>(const nlohmann::ordered_json& args)>;

/// Name → handler. Commands run one at a time on the caller's (main) thread.
class CommandDispatcher {
public:
    /// Registers `handler` under `name`, replacing an earlier one.
    void add(std::string name, CommandHandler handler);

    /// Runs the command `name`; unknown names fail without running anything.
    [[nodiscard]] Result<nlohmann::ordered_json> dispatch(std::string_view name,
                                                          const nlohmann::ordered_json& args) const;

    [[nodiscard]] bool has(std::string_view name) const { return handlers_.contains(name); }

private:
    std::map<std::string, CommandHandler, std::less<>> handlers_;
};

/// Reads the window id argument `id` of `command` as an unsigned 32-bit number;
/// missing, negative, fractional, textual or larger values fail with an argument error.
Result<std::uint32_t> read_window_id(std::string_view command, const nlohmann::ordered_json& args);

}  // namespace zelvo::core::bridge
