/*
 * Shared plumbing for the API handlers. route wraps each handler in a lambda that checks the
 * bearer token, bounds and parses the JSON body into a Call, and then runs the handler inside
 * guarded, which maps ApiError, JSON errors and other exceptions to error responses. A deferred
 * response is rewrapped so that its later completion also passes through guarded. The body readers
 * and query_integer validate single values and call fail, which throws an ApiError for guarded to
 * answer.
 */
#include "handlers/api.h"

#include <algorithm>
#include <unordered_set>

#include "log.h"

namespace zelvo::handlers {

void Context::publish(const std::vector<Id>& users, const std::string& op, const json& d) const {
    if (users.empty()) return;
    // The event is serialised once, compactly, for all recipients. error_handler_t::replace puts
    // replacement characters in place of invalid UTF-8 instead of throwing.
    hub.deliver(users, realtime::make_event(op, d.dump(-1, ' ', false, json::error_handler_t::replace)));
}

std::vector<Id> Context::presence_audience(Id user) const {
    // The lists are joined without removing duplicates, so a friend who is also a co-member
    // appears twice; the user always comes last.
    std::vector<Id> out = store.friend_ids(user);
    auto co = store.co_member_ids(user);
    out.insert(out.end(), co.begin(), co.end());
    out.push_back(user);
    return out;
}

Id Call::id(const char* name, const char* not_found) const {
    auto it = params.find(name);
    // A missing path value and one that does not parse as an id both give 404 with the caller's
    // text.
    auto parsed = it == params.end() ? std::nullopt : store::parse_id(it->second);
    if (!parsed) fail(404, not_found);
    return *parsed;
}

http::Response ok(const json& body) {
    return http::json_response(200, body.dump(-1, ' ', false, json::error_handler_t::replace));
}

http::Response no_content() {
    http::Response r;
    r.status = 204;
    return r;
}

std::optional<store::AccessInfo> authenticate(Context& ctx, const std::string& token) {
    // Empty tokens and tokens over 200 characters are refused before any hashing. The store is
    // searched by the token's hash, never the token itself, together with the current time.
    if (token.empty() || token.size() > 200) return std::nullopt;
    return ctx.store.find_access(auth::hash_secret(token), ctx.now_ms());
}

bool Context::run_off_loop(std::function<void()> task) const {
    // With no offload function the task runs at once on this thread and counts as accepted.
    if (!offload) {
        task();
        return true;
    }
    return offload(std::move(task));
}

void too_many_attempts(std::int64_t wait_ms) {
    // Rounds up to whole seconds, with a minimum of 1: 1500 ms gives 2 and 0 ms gives 1.
    std::int64_t seconds = std::max<std::int64_t>(1, (wait_ms + 999) / 1000);
    throw ApiError{429, "Слишком много попыток. Повторите через " + std::to_string(seconds) + " с.", seconds};
}

http::Response busy() {
    auto r = http::error_response(503, "Сервер перегружен. Повторите через 1 с.");
    r.headers.emplace_back("Retry-After", "1");
    return r;
}

// One linear pass that counts brackets outside strings, so its cost stays bounded before any
// parse; it does not check that the JSON is well formed.
bool nested_deeper_than(const std::string& body, int limit) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (in_string) {
            // A backslash skips the next character, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // With limit 32, the 33rd nested opening bracket returns true at once.
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

namespace {
// DELETE counts as carrying a body, so a JSON body sent with it is parsed.
bool has_body(const std::string& method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

/// Runs `make` and turns every failure into the service's error answer.
http::Response guarded(const std::string& route_name, const std::function<http::Response()>& make) {
    // The catch order matters: parse_error derives from json::exception, which derives from
    // std::exception, so the more specific handlers must come first.
    try {
        return make();
    } catch (const ApiError& e) {
        auto r = http::error_response(e.status, e.message);
        if (e.retry_after_s > 0) r.headers.emplace_back("Retry-After", std::to_string(e.retry_after_s));
        return r;
    } catch (const json::parse_error&) {
        return http::error_response(400, "Некорректный JSON в теле запроса");
    } catch (const json::exception&) {
        return http::error_response(400, "Некорректные данные запроса");
    } catch (const std::exception& e) {
        // Only unexpected failures are logged, with the route; the client gets a generic 500
        // without the exception's text.
        log_event("handler_failed", {{"route", route_name}, {"error", e.what()}});
        return http::error_response(500, "Внутренняя ошибка сервера");
    }
}
}  // namespace

void route(http::Router& router, Context& ctx, const std::string& method, const std::string& pattern,
           Auth auth, Handler handler, Body body) {
    router.add(
        method, "/api/v1" + pattern,
        [&ctx, auth, body, route_name = method + " " + pattern, method, handler = std::move(handler)](
            const http::Request& request, const http::Params& params) {
            // user and session stay 0, and body stays an empty object, unless the steps below fill
            // them.
            Call call{request, params, 0, 0, json::object()};
            auto res = guarded(route_name, [&]() -> http::Response {
                if (auth == Auth::bearer) {
                    std::string header = request.header("authorization");
                    const std::string prefix = "Bearer ";
                    // The prefix match is case-sensitive, so anything that does not start with
                    // exactly "Bearer " is refused.
                    if (header.compare(0, prefix.size(), prefix) != 0)
                        return http::error_response(401, "Требуется авторизация (401)");
                    auto who = authenticate(ctx, header.substr(prefix.size()));
                    if (!who) return http::error_response(401, "Сессия истекла, войдите снова (401)");
                    call.user = who->user_id;
                    call.session = who->session_id;
                }
                // Only body-carrying methods with a non-blank body are parsed. Otherwise body
                // stays an empty object, and handlers that read required members still answer 400.
                if (body == Body::json_object && has_body(method) && !trim(request.body).empty()) {
                    // Bounded before parsing: a parser's time and memory grow with both.
                    if (request.body.size() > kJsonBodyLimit)
                        return http::error_response(413, "Слишком большой запрос");
                    if (nested_deeper_than(request.body, kJsonDepthLimit))
                        return http::error_response(400, "Слишком глубокая вложенность JSON");
                    // Malformed text throws parse_error, which guarded answers with 400.
                    call.body = json::parse(request.body);
                    if (!call.body.is_object())
                        return http::error_response(400, "Тело запроса должно быть JSON-объектом");
                }
                return handler(call);
            });
            if (res.deferred) {
                // A deferred response finishes later, outside this guarded call. The wrapper
                // intercepts the completion so that the function handed to finish also runs inside
                // guarded; route_name is copied because these lambdas outlive this call.
                res.deferred = [inner = std::move(res.deferred), route_name](http::Finish finish) {
                    inner([finish, route_name](std::function<http::Response()> make) {
                        finish([make = std::move(make), route_name] { return guarded(route_name, make); });
                    });
                };
            }
            return res;
        });
}

std::int64_t query_integer(const Call& c, const char* key, std::int64_t min, std::int64_t max,
                           std::int64_t fallback) {
    auto it = c.request.query.find(key);
    if (it == c.request.query.end()) return fallback;
    const auto& v = it->second;
    std::int64_t n = 0;
    // Allowing at most 18 digits keeps stoll within int64 range, and accepting only digits refuses
    // signs, spaces and empty values.
    bool digits = !v.empty() && v.size() <= 18 &&
                  std::all_of(v.begin(), v.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    if (digits) n = std::stoll(v);
    if (!digits || n < min || n > max)
        fail(400, std::string("Параметр ") + key + " должен быть целым числом от " + std::to_string(min) +
                      " до " + std::to_string(max));
    return n;
}

std::size_t char_count(const std::string& utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string trim(const std::string& s) {
    auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    // The last index cannot be npos once a first one exists; e.g. "  ab " gives first 2 and last
    // 3, so the length is 2.
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::string text(const json& body, const char* key, std::size_t max_chars) {
    // A member that is present but null counts as missing.
    if (!body.contains(key) || body[key].is_null()) fail(400, std::string("Не указано поле ") + key);
    if (!body[key].is_string()) fail(400, std::string("Поле ") + key + " должно быть строкой");
    auto value = body[key].get<std::string>();
    if (char_count(value) > max_chars)
        fail(400, std::string("Поле ") + key + " длиннее " + std::to_string(max_chars) + " символов");
    return value;
}

std::optional<std::string> nullable_text(const json& body, const char* key, std::size_t max_chars,
                                         std::optional<std::string> fallback) {
    // Absent and null differ: absent keeps the fallback, null clears the value, and any other
    // value goes through text and its checks.
    if (!body.contains(key)) return fallback;
    if (body[key].is_null()) return std::nullopt;
    return text(body, key, max_chars);
}

bool boolean(const json& body, const char* key) {
    if (!body.contains(key)) fail(400, std::string("Не указано поле ") + key);
    if (!body[key].is_boolean()) fail(400, std::string("Поле ") + key + " должно быть true или false");
    return body[key].get<bool>();
}

std::int64_t integer(const json& body, const char* key, std::int64_t min, std::int64_t max) {
    if (!body.contains(key)) fail(400, std::string("Не указано поле ") + key);
    const auto& v = body[key];
    // A float such as 3.0 is refused even though it is whole, because only integer-typed JSON
    // numbers pass.
    if (!v.is_number_integer()) fail(400, std::string("Поле ") + key + " должно быть целым числом");
    auto n = v.get<std::int64_t>();
    if (n < min || n > max)
        fail(400, std::string("Поле ") + key + " должно быть от " + std::to_string(min) + " до " +
                      std::to_string(max));
    return n;
}

}  // namespace zelvo::handlers
