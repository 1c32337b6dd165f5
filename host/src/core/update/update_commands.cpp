/*
 * Wires the two update commands into the bridge dispatcher. Each handler reads the page channel
 * ids from its arguments and hands the work to the UpdateOperations back-end. It passes a Reply
 * that forwards the eventual outcome through ChannelSend, and it returns null at once. The
 * operations object is captured by reference, so it must outlive the dispatcher's handlers.
 */
#include "core/update/update_commands.h"

#include "core/bridge/protocol.h"

namespace zelvo::core::update {

using json = nlohmann::ordered_json;

namespace {

/// Reads the channel argument `name` ({"__channel": id}) of `command`.
Result<std::uint32_t> read_channel(std::string_view command, const json& args, const char* name) {
    // One message covers every failure: the argument is missing, is not an object, lacks
    // "__channel", or holds no valid u32.
    Error bad{"invalid args `" + std::string(name) + "` for command " + std::string(command) +
              ": expected a channel"};
    if (!args.is_object()) return bad;
    auto it = args.find(name);
    if (it == args.end() || !it->is_object() || !it->contains("__channel")) return bad;
    auto id = bridge::read_u32(it->at("__channel"));
    if (!id) return bad;
    return id.value();
}

UpdateOperations::Reply reply_through(ChannelSend send, std::uint32_t channel) {
    // The channel id is copied into the callback, so the single outcome always goes to the channel
    // named by this command's arguments.
    return [send = std::move(send), channel](Result<json> outcome) {
        send(channel, outcome ? json{{"ok", outcome.value()}} : json{{"error", outcome.error()}});
    };
}

}  // namespace

void register_update_commands(bridge::CommandDispatcher& commands, UpdateOperations& operations,
                              ChannelSend send) {
    commands.add(std::string(kCheckCommand), [&operations, send](const json& args) -> Result<json> {
        auto reply = read_channel(kCheckCommand, args, "reply");
        if (!reply) return Error{reply.error()};
        // The back-end gets the arguments without the channel, for example {headers, timeout}.
        json rest = args;
        rest.erase("reply");
        operations.check(rest, reply_through(send, reply.value()));
        return json(nullptr);
    });
    commands.add(std::string(kDownloadAndInstallCommand),
                 [&operations, send](const json& args) -> Result<json> {
                     auto reply = read_channel(kDownloadAndInstallCommand, args, "reply");
                     if (!reply) return Error{reply.error()};
                     auto events = read_channel(kDownloadAndInstallCommand, args, "onEvent");
                     if (!events) return Error{events.error()};
                     operations.download_and_install(
                         args, [send, channel = events.value()](const json& event) { send(channel, event); },
                         reply_through(send, reply.value()));
                     return json(nullptr);
                 });
}

}  // namespace zelvo::core::update
