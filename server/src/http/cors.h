#pragma once
// Cross-origin access for the desktop application's origin and local development
// origins. Other origins get no CORS headers, so browsers keep their answers from pages.

#include <optional>
#include <string>

#include "http/message.h"

namespace zelvo::http {

/// True for zelvo://localhost and http(s)://localhost, 127.0.0.1 or [::1] on any port.
bool allowed_origin(const std::string& origin);

/// The answer to a CORS preflight (OPTIONS with an allowed Origin), or nullopt.
std::optional<Response> preflight(const Request& request);

/// Adds Access-Control-Allow-Origin (and Vary) when the request's origin is allowed.
void add_cors_headers(const Request& request, Response& response);

}  // namespace zelvo::http
