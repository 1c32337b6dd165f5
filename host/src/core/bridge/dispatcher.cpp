/*
 * Looks up and runs bridge commands by name, and reads a command's `id` argument. `dispatch` finds
 * the handler registered by `add` and returns its result or error unchanged.
 */
#include "core/bridge/dispatcher.h"

#include "core/bridge/protocol.h"

namespace zelvo::core::bridge {

void CommandDispatcher::add(std::string name, CommandHandler handler) {
    // A second `add` under the same name overwrites the handler rather than keeping the first.
    handlers_.insert_or_assign(std::move(name), std::move(handler));
}

Result<nlohmann::ordered_json> CommandDispatcher::dispatch(std::string_view name,
                                                           const nlohmann::ordered_json& args) const {
    // The `std::less<>` comparator lets the `string_view` be looked up without building a
    // `std::string`.
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return Error{"unknown command `" + std::string(name) + "`"};
    return it->second(args);
}

Result<std::uint32_t> read_window_id(std::string_view command, const nlohmann::ordered_json& args) {
    const auto fail = [&] {
        return Error{"invalid args `id` for command `" + std::string(command) +
                     "`: expected an unsigned 32-bit integer"};
    };
    // Non-object args, a missing `id` and an unreadable value such as -1, 2.5 or "5" all give the
    // same message; the reason from `read_u32` is dropped.
    if (!args.is_object()) return fail();
    auto id = args.find("id");
    if (id == args.end()) return fail();
    auto n = read_u32(*id);
    if (!n) return fail();
    return n.value();
}

}  // namespace zelvo::core::bridge
