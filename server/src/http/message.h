#pragma once
// Plain request and response values: the router and the handlers see these, never a
// socket or a Beast type, so they can be tested without a network.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zelvo::http {

/// One HTTP request as the handlers see it.
struct Request {
    std::string method;                          ///< upper case, e.g. "GET"
    std::string path;                            ///< percent-decoded path without the query
    std::string raw_path;                        ///< the path as sent; empty means same as `path`
    std::map<std::string, std::string> query;    ///< decoded query members
    std::map<std::string, std::string> headers;  ///< names in lower case
    std::string body;
    std::string peer;  ///< the client's network address; empty when unknown (tests)

    /// The header's value, or empty when absent.
    [[nodiscard]] std::string header(const std::string& lower_name) const;
};

struct Response;

/// Completes a deferred answer: called once, from any thread, with a function that makes
/// the answer; the caller of `Response::deferred` runs that function on the event loop.
using Finish = std::function<void(std::function<Response()>)>;

/// One HTTP response; `content_type` empty means no body type (e.g. 204).
struct Response {
    int status = 200;
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    /// Set when the answer is not ready yet (work runs elsewhere): call it once with a
    /// Finish; the other members are then unused.
    std::function<void(Finish)> deferred;
};

/// Settles a possibly deferred answer on the calling thread, for callers without an event
/// loop (tests, tools); `deferred` must finish before it returns, as it does when work runs inline.
Response settle(Response response);

/// A JSON body with the given status.
Response json_response(int status, std::string body);

/// The service's error shape `{"error":{"message":…}}`.
Response error_response(int status, const std::string& message);

/// Splits `target` ("/a%20b?x=1") into a decoded path and query; false when malformed.
/// `raw_path`, when given, receives the path still encoded (for routing by segment).
bool parse_target(const std::string& target, std::string& path, std::map<std::string, std::string>& query,
                  std::string* raw_path = nullptr);

/// Decodes %XX escapes (and '+' as space when `plus_is_space`); false on a bad escape.
bool percent_decode(const std::string& in, std::string& out, bool plus_is_space);

}  // namespace zelvo::http
