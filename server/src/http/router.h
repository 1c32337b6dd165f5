#pragma once
// Maps a method and a path pattern to a handler. Patterns are literal segments and
// `{name}` placeholders, e.g. "/api/v1/channels/{id}/messages".

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "http/message.h"

namespace zelvo::http {

/// Values of the `{name}` placeholders of the matched pattern.
using Params = std::map<std::string, std::string>;

/// A request handler: a plain function of the request and its path parameters.
using Handler = std::function<Response(const Request&, const Params&)>;

class Router {
public:
    /// Registers `handler` for `method` and `pattern`.
    void add(std::string method, const std::string& pattern, Handler handler);

    /// Dispatches; 404 for an unknown path, 405 for a known path with another method.
    [[nodiscard]] Response handle(const Request& request) const;

    /// True when some route's pattern matches `path` (any method).
    [[nodiscard]] bool matches(const std::string& path) const;

private:
    struct Route {
        std::string method;
        std::vector<std::string> segments;
        Handler handler;
    };
    static std::vector<std::string> split(const std::string& path);
    static bool match(const Route& route, const std::vector<std::string>& parts, Params& params);

    std::vector<Route> routes_;
};

}  // namespace zelvo::http
