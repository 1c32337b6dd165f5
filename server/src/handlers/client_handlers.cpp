#include "handlers/client_handlers.h"

#include <nlohmann/json.hpp>

namespace zelvo::handlers {

void add_client_routes(http::Router& router) {
    router.add("GET", "/api/v1/client/bootstrap", [](const http::Request&, const http::Params&) {
        nlohmann::json body = {{"announcements", nlohmann::json::array()},
                               {"feature_flags", nlohmann::json::object()}};
        return http::json_response(200, body.dump());
    });
}

}  // namespace zelvo::handlers
