/*
 * Holds routes in registration order as lists of literal or placeholder segments. handle splits
 * the request path the same way and tries each route in turn, and the first route whose segments
 * and method both match runs. A route that matches only under another method turns the final 404
 * into a 405. matches applies the same segment test with no method.
 */
#include "http/router.h"

namespace zelvo::http {

std::vector<std::string> Router::split(const std::string& path) {
    std::vector<std::string> parts;
    // Splitting starts after the leading '/': "/a/b/" gives {"a","b",""} and "/" gives {""}. A
    // trailing slash therefore adds an empty segment that matches only a pattern ending the same
    // way.
    std::size_t start = 1;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        parts.push_back(std::move(part));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

void Router::add(std::string method, const std::string& pattern, Handler handler) {
    routes_.push_back(Route{std::move(method), split(pattern), std::move(handler)});
}

bool Router::match(const Route& route, const std::vector<std::string>& parts, Params& params) {
    if (route.segments.size() != parts.size()) return false;
    // Cleared only after the size check, but every successful match clears first, so a handler
    // never sees values left by another route.
    params.clear();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& seg = route.segments[i];
        // "{}" is only two characters long and stays a literal. A placeholder refuses an empty
        // segment, so "/users/" does not match "/users/{user_id}".
        if (seg.size() > 2 && seg.front() == '{' && seg.back() == '}') {
            if (parts[i].empty()) return false;
            params[seg.substr(1, seg.size() - 2)] = parts[i];
        } else if (seg != parts[i]) {
            return false;
        }
    }
    return true;
}

bool Router::matches(const std::string& path) const {
    auto parts = split(path);
    Params params;
    for (const auto& route : routes_)
        if (match(route, parts, params)) return true;
    return false;
}

Response Router::handle(const Request& request) const {
    // Segments are decoded one by one, so an encoded '/' stays inside its value.
    auto parts = split(request.raw_path.empty() ? request.path : request.raw_path);
    if (!request.raw_path.empty())
        for (auto& part : parts) {
            std::string decoded;
            if (!percent_decode(part, decoded, false))
                return error_response(400, "Некорректный адрес запроса");
            part = std::move(decoded);
        }
    bool path_known = false;
    Params params;
    for (const auto& route : routes_) {
        if (!match(route, parts, params)) continue;
        // The first registered route with a matching method wins, so later duplicates never run.
        if (route.method == request.method) return route.handler(request, params);
        path_known = true;
    }
    if (path_known) return error_response(405, "Метод не поддерживается");
    return error_response(404, "Не найдено");
}

}  // namespace zelvo::http
