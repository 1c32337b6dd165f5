#pragma once
// Registration of every API route, one function per resource file.

#include "handlers/api.h"
#include "http/policy.h"

namespace zelvo::handlers {

void add_auth_routes(http::Router& router, Context& ctx);
void add_user_routes(http::Router& router, Context& ctx);
void add_friend_routes(http::Router& router, Context& ctx);
void add_dm_routes(http::Router& router, Context& ctx);
void add_server_routes(http::Router& router, Context& ctx);
void add_channel_routes(http::Router& router, Context& ctx);
void add_message_routes(http::Router& router, Context& ctx);
/// Message search; registered by add_message_routes.
void add_search_routes(http::Router& router, Context& ctx);
void add_client_routes(http::Router& router, Context& ctx);
void add_upload_routes(http::Router& router, Context& ctx);

/// The answer's text when an upload is larger than `limit` bytes.
std::string upload_too_large_message(std::int64_t limit);

/// Body limits (JSON operations small, uploads their own), the refusal texts and the
/// masking of path keys (upload names, support ticket tokens) for the network layer.
http::Policy http_policy(const Config& config);

/// All of the above.
void add_api_routes(http::Router& router, Context& ctx);

}  // namespace zelvo::handlers
