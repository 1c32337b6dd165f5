/*
 * Decides which browser origins may read the service's answers. allowed_origin is the single test,
 * preflight answers OPTIONS requests and add_cors_headers marks ordinary responses. Both echo the
 * request's own Origin rather than a wildcard and add Vary: Origin, so caches keep the answers
 * apart per origin.
 */
#include "http/cors.h"

namespace zelvo::http {

bool allowed_origin(const std::string& origin) {
    if (origin == "zelvo://localhost") return true;
    for (const char* scheme : {"http://", "https://"}) {
        std::string s = scheme;
        if (origin.compare(0, s.size(), s) != 0) continue;
        std::string rest = origin.substr(s.size());
        for (const char* host : {"localhost", "127.0.0.1", "[::1]"}) {
            std::string h = host;
            if (rest == h) return true;
            if (rest.compare(0, h.size() + 1, h + ":") == 0) {
                std::string port = rest.substr(h.size() + 1);
                if (!port.empty() && port.size() <= 5 &&
                    port.find_first_not_of("0123456789") == std::string::npos)
                    return true;
            }
        }
    }
    return false;
}

std::optional<Response> preflight(const Request& request) {
    if (request.method != "OPTIONS") return std::nullopt;
    Response r;
    r.status = 204;
    auto origin = request.header("origin");
    // A refused origin still gets 204, but with no CORS headers, so the browser blocks the real
    // request. nullopt comes back only for methods other than OPTIONS.
    if (!allowed_origin(origin)) return r;
    r.headers = {{"Access-Control-Allow-Origin", origin},
                 {"Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS"},
                 {"Access-Control-Allow-Headers", "Authorization, Content-Type, X-File-Name"},
                 {"Access-Control-Max-Age", "600"},
                 {"Vary", "Origin"}};
    return r;
}

void add_cors_headers(const Request& request, Response& response) {
    auto origin = request.header("origin");
    if (!allowed_origin(origin)) return;
    response.headers.emplace_back("Access-Control-Allow-Origin", origin);
    response.headers.emplace_back("Vary", "Origin");
}

}  // namespace zelvo::http
