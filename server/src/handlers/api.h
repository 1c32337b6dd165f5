#pragma once
// What every API handler shares: the service context, the call (request, path values,
// authenticated user, parsed body), strict body readers and the route wrapper that
// turns failures into the service's error answers in one place.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/crypto.h"
#include "http/router.h"
#include "realtime/hub.h"
#include "store/file_store.h"
#include "store/store.h"

namespace zelvo::handlers {

using nlohmann::json;
using store::Id;

/// Settings the handlers read.
struct Config {
    bool dev = false;      ///< answers carry the development codes
    std::string data_dir;  ///< where bootstrap.json is looked for
    std::string livekit_url, livekit_key, livekit_secret;
    auth::PasswordCost password_cost = auth::PasswordCost::interactive;
    std::int64_t upload_limit = std::int64_t{8} << 20;  ///< largest uploaded file in bytes
};

/// The service's state shared by all handlers (one event loop thread calls them).
struct Context {
    store::Store& store;
    realtime::Hub& hub;
    Config config;
    std::function<std::int64_t()> now_ms;
    store::FileStore& files;  ///< uploaded files' bytes

    /// Sends one event, serialised once, to every connection of `users`.
    void publish(const std::vector<Id>& users, const std::string& op, const json& d) const;
    /// Everyone who should hear about `user`'s presence: friends, co-members and the user.
    std::vector<Id> presence_audience(Id user) const;
};

/// A failure with its HTTP status and the Russian text the client shows.
struct ApiError {
    int status;
    std::string message;
};

[[noreturn]] inline void fail(int status, std::string message) { throw ApiError{status, std::move(message)}; }

/// One API call as a handler sees it.
struct Call {
    const http::Request& request;
    const http::Params& params;
    Id user = 0;     ///< the bearer's user (bearer routes only)
    Id session = 0;  ///< the bearer's session
    json body;       ///< the JSON body; an empty object when there is none

    /// The path value `name` as an id; 404 with `not_found` when it is not one.
    [[nodiscard]] Id id(const char* name, const char* not_found) const;
    [[nodiscard]] const std::string& param(const char* name) const { return params.at(name); }
};

enum class Auth { none, bearer };
/// `bytes` leaves the body to the handler (file bytes) instead of parsing it as JSON.
enum class Body { json_object, bytes };
using Handler = std::function<http::Response(Call&)>;

/// Registers `handler` under /api/v1 + `pattern`, with bearer checking, body parsing
/// and the translation of ApiError, bad JSON and store failures into error answers.
void route(http::Router& router, Context& ctx, const std::string& method, const std::string& pattern,
           Auth auth, Handler handler, Body body = Body::json_object);

http::Response ok(const json& body);
http::Response no_content();

/// The user id behind a bearer access token, or nullopt.
std::optional<store::AccessInfo> authenticate(Context& ctx, const std::string& token);

// Strict body readers: 400 with a message naming the member when it is missing, of the
// wrong type, or longer than `max_chars` characters (code points).
std::string text(const json& body, const char* key, std::size_t max_chars);
/// Present and null gives nullopt; absent gives `fallback`.
std::optional<std::string> nullable_text(const json& body, const char* key, std::size_t max_chars,
                                         std::optional<std::string> fallback = std::nullopt);
bool boolean(const json& body, const char* key);
std::int64_t integer(const json& body, const char* key, std::int64_t min, std::int64_t max);
/// Length in code points of UTF-8 text.
std::size_t char_count(const std::string& utf8);
/// Trims ASCII white space at both ends.
std::string trim(const std::string& s);

}  // namespace zelvo::handlers
