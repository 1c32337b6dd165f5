#pragma once
// Access checks shared by the server, channel and message handlers. Each answers 404
// for what the caller may not see (nothing is revealed) and 403 for what the caller
// sees but may not change.

#include "handlers/api.h"

namespace zelvo::handlers {

/// The server `id` when `user` is a member.
Id member_server(Context& ctx, Id server, Id user);
/// As member_server, and the user must own it.
Id owned_server(Context& ctx, Id server, Id user, const char* refusal);
/// The channel when `user` may see it.
store::ChannelInfo visible_channel(Context& ctx, Id channel, Id user);
/// The message and its channel when `user` may see the channel.
std::pair<store::MessageInfo, store::ChannelInfo> visible_message(Context& ctx, Id message, Id user);

}  // namespace zelvo::handlers
