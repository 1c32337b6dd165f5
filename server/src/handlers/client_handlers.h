#pragma once

#include "http/router.h"

namespace zelvo::handlers {

/// `GET /api/v1/client/bootstrap`: announcements and feature flags, no token needed.
void add_client_routes(http::Router& router);

}  // namespace zelvo::handlers
