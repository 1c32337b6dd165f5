#pragma once
// What every API handler shares: the service context, the call (request, path values,
// authenticated user, parsed body), strict body readers and the route wrapper that
// turns failures into the service's error answers in one place.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/crypto.h"
#include "auth/throttle.h"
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
    /// Per-address attempt limits; off only for load tests that sign up many users from one machine.
    bool address_limits = true;
    /// Threads that hash passwords away from the event loop; 0 hashes inline (tests).
    std::size_t hash_workers = 0;
};

/// Largest JSON request body, and the deepest nesting of arrays and objects in it.
constexpr std::size_t kJsonBodyLimit = 256 * 1024;
constexpr int kJsonDepthLimit = 32;

/// How often accounts, addresses and e-mail addresses may try the costly or guessable
/// operations. Each is a burst and a refill interval (Throttle).
struct Limits {
    auth::Throttle address_hashing{30, 2'000};    ///< password hashes asked for per address
    auth::Throttle address_failures{20, 30'000};  ///< wrong passwords, codes, reset tokens per address
    auth::Throttle address_mail{20, 30'000};      ///< codes and reset tokens sent per address
    auth::Throttle account_failures{10, 30'000};  ///< wrong passwords per account, from anywhere
    auth::Throttle pair_failures{5, 60'000};      ///< wrong passwords per account and address
    auth::Throttle code_failures{5, 180'000};     ///< wrong e-mail codes per e-mail address
    auth::Throttle code_sends{3, 300'000};        ///< codes sent per e-mail address
    auth::Throttle reset_sends{3, 300'000};       ///< reset tokens sent per e-mail address
    auth::Throttle email_lookups{20, 180'000};    ///< friend requests by e-mail per user
};

/// The service's state shared by all handlers (one event loop thread calls them).
struct Context {
    store::Store& store;
    realtime::Hub& hub;
    Config config;
    std::function<std::int64_t()> now_ms;
    store::FileStore& files;  ///< uploaded files' bytes
    /// Runs a task away from the event loop; false when it cannot be taken now. Empty:
    /// tasks run inline (tests).
    std::function<bool(std::function<void()>)> offload = {};
    /// Where offloaded password hashes may wait for deliveries in flight. Empty: never.
    auth::PausePoint hash_pause = {};
    Limits limits = {};
    /// A password hash of nothing anyone knows: unknown e-mails are checked against it, so
    /// that sign-in takes as long for them as for real accounts.
    std::string dummy_hash = {};
    /// The pair a session's last renewal answered, kept briefly so that a renewal whose
    /// answer was lost can be asked again with the previous refresh token.
    struct RenewedPair {
        std::string previous_hash;  ///< hash of the refresh token that was exchanged
        json pair;
        std::int64_t until = 0;
    };
    std::unordered_map<Id, RenewedPair> renewed = {};

    /// Runs `task` through `offload` (inline when there is none).
    bool run_off_loop(std::function<void()> task) const;

    /// Sends one event, serialised once, to every connection of `users`.
    void publish(const std::vector<Id>& users, const std::string& op, const json& d) const;
    /// Everyone who should hear about `user`'s presence: friends, co-members and the user.
    std::vector<Id> presence_audience(Id user) const;
};

/// A failure with its HTTP status and the Russian text the client shows.
struct ApiError {
    int status;
    std::string message;
    std::int64_t retry_after_s = 0;  ///< sent as Retry-After when not 0
};

[[noreturn]] inline void fail(int status, std::string message) { throw ApiError{status, std::move(message)}; }
/// 429 with the wait in the text and in Retry-After (whole seconds, at least 1).
[[noreturn]] void too_many_attempts(std::int64_t wait_ms);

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
/// The answer when the worker pool has no room for more work.
http::Response busy();

/// Runs `work` off the event loop (the worker pool), then `then(result)` back on it; a
/// failure thrown by `then` is answered as in any handler. `then` must not refer to the
/// Call: capture what it needs by value.
template <class Work, class Then>
http::Response defer(Context& ctx, Work work, Then then) {
    using Result = std::invoke_result_t<Work&>;
    http::Response r;
    r.deferred = [&ctx, work = std::move(work), then = std::move(then)](http::Finish finish) mutable {
        auto task = [work = std::move(work), then = std::move(then), finish]() mutable {
            auto result = std::make_shared<Result>(work());
            finish([then = std::move(then), result]() mutable { return then(*result); });
        };
        if (!ctx.run_off_loop(std::move(task))) finish([] { return busy(); });
    };
    return r;
}

/// True when `body` nests arrays and objects deeper than `limit` (strings are skipped).
bool nested_deeper_than(const std::string& body, int limit);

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
/// The query member `key` as a whole number from `min` to `max`; `fallback` when it is
/// absent; 400 naming the range otherwise.
std::int64_t query_integer(const Call& c, const char* key, std::int64_t min, std::int64_t max,
                           std::int64_t fallback);
/// Length in code points of UTF-8 text.
std::size_t char_count(const std::string& utf8);
/// Trims ASCII white space at both ends.
std::string trim(const std::string& s);

}  // namespace zelvo::handlers
