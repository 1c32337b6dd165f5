// The service's HTTP requests as its handlers see them: the request target is split and
// decoded, CORS preflights are answered, and the router runs the JSON body readers and
// the handlers against a real (in-memory) store that two accounts have filled.
//
// Input: a first line "METHOD TARGET" ("!METHOD" signs it with the first account's
// token, "?METHOD" with the second's), header lines "name: value", an empty line, and
// the body. In the target and the body $S, $C, $V, $M, $R, $U, $W, $D and $I stand for
// a server, its text channel, its voice channel, a message, a role, the second user, the
// first user, a conversation and an invite of the fixture, so inputs reach deep paths.
// Every answer must be a status of 200-599 with a JSON body (or none), and an error
// must have the service's error shape.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app.h"
#include "auth/crypto.h"
#include "http/cors.h"
#include "http/message.h"

namespace {

using json = nlohmann::json;
using zelvo::http::Request;
using zelvo::http::Response;

struct Fixture {
    std::unique_ptr<zelvo::App> app;
    std::string token_a, token_b;
    std::map<std::string, std::string> names;

    Response call(const std::string& method, const std::string& target, const std::string& token,
                  const json& body = nullptr) {
        Request r;
        r.method = method;
        if (!zelvo::http::parse_target(target, r.path, r.query, &r.raw_path)) std::abort();
        if (!token.empty()) r.headers["authorization"] = "Bearer " + token;
        if (!body.is_null()) r.body = body.dump();
        return zelvo::http::settle(app->router().handle(r));
    }

    json ok(const std::string& method, const std::string& target, const std::string& token,
            const json& body = nullptr) {
        auto res = call(method, "/api/v1" + target, token, body);
        if (res.status >= 300) {
            std::fprintf(stderr, "fixture: %s %s: %d %s\n", method.c_str(), target.c_str(), res.status,
                         res.body.c_str());
            std::abort();
        }
        return res.body.empty() ? json() : json::parse(res.body);
    }

    std::string account(const std::string& name) {
        const std::string email = name + "@fuzz.test";
        auto code = ok("POST", "/auth/register", "",
                       {{"username", name},
                        {"email", email},
                        {"password", "fuzz-password-1"},
                        {"accepted_terms", true}});
        auto pair =
            ok("POST", "/auth/email/verify", "", {{"email", email}, {"code", code["dev_verification_code"]}});
        return pair["access_token"];
    }

    Fixture() {
        zelvo::auth::init_crypto();
        zelvo::handlers::Config config;
        config.dev = true;
        config.password_cost = zelvo::auth::PasswordCost::minimal;
        app = std::make_unique<zelvo::App>(":memory:", config);
        token_a = account("alpha");
        token_b = account("beta");
        auto me_a = ok("GET", "/users/@me", token_a);
        auto me_b = ok("GET", "/users/@me", token_b);
        names["$W"] = me_a["id"];
        names["$U"] = me_b["id"];
        auto server = ok("POST", "/servers", token_a, {{"name", "Fuzz"}});
        names["$S"] = server["id"];
        auto channels = ok("GET", "/servers/" + names["$S"] + "/channels", token_a);
        for (const auto& c : channels) {
            if (c["channel_type"] == "text" && !names.contains("$C")) names["$C"] = c["id"];
            if (c["channel_type"] == "voice" && !names.contains("$V")) names["$V"] = c["id"];
        }
        if (!names.contains("$C"))
            names["$C"] = ok("POST", "/servers/" + names["$S"] + "/channels", token_a,
                             {{"name", "text"}, {"channel_type", "text"}})["id"];
        if (!names.contains("$V"))
            names["$V"] = ok("POST", "/servers/" + names["$S"] + "/channels", token_a,
                             {{"name", "voice"}, {"channel_type", "voice"}})["id"];
        auto message = ok("POST", "/channels/" + names["$C"] + "/messages", token_a,
                          {{"content", "hello **fuzz**"}, {"client_nonce", "n-1"}});
        names["$M"] = message["id"];
        names["$R"] = ok("POST", "/servers/" + names["$S"] + "/roles", token_a, {{"name", "mods"}})["id"];
        names["$I"] = ok("POST", "/servers/" + names["$S"] + "/invites", token_a)["code"];
        ok("POST", "/invites/" + names["$I"] + "/join", token_b);
        auto request = ok("POST", "/users/@me/friend-requests", token_a, {{"user_id", names["$U"]}});
        ok("POST", "/users/@me/friend-requests/" + request["id"].get<std::string>() + "/accept", token_b);
        names["$D"] = ok("POST", "/users/@me/dms", token_a, {{"friend_id", names["$U"]}})["id"];
    }

    std::string expand(std::string_view in) const {
        std::string out;
        for (std::size_t i = 0; i < in.size(); ++i) {
            if (in[i] == '$' && i + 1 < in.size()) {
                auto it = names.find(std::string(in.substr(i, 2)));
                if (it != names.end()) {
                    out += it->second;
                    ++i;
                    continue;
                }
            }
            out += in[i];
        }
        return out;
    }
};

void check(const Response& res) {
    if (res.status < 200 || res.status > 599) std::abort();
    if (res.body.empty()) return;
    auto body = json::parse(res.body, nullptr, false);
    if (res.content_type.find("json") == std::string::npos) return;  // an uploaded file's bytes
    if (body.is_discarded()) std::abort();
    if (res.status >= 400 && !(body.contains("error") && body["error"].contains("message") &&
                               body["error"]["message"].is_string()))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    std::string_view in(reinterpret_cast<const char*>(data), size);

    auto line_end = in.find('\n');
    std::string_view first = in.substr(0, line_end);
    in = line_end == std::string_view::npos ? std::string_view() : in.substr(line_end + 1);

    Request request;
    if (!first.empty() && (first[0] == '!' || first[0] == '?')) {
        request.headers["authorization"] = "Bearer " + (first[0] == '!' ? fixture.token_a : fixture.token_b);
        first.remove_prefix(1);
    }
    auto space = first.find(' ');
    if (space == std::string_view::npos) return 0;
    request.method = std::string(first.substr(0, space));
    const std::string target = fixture.expand(first.substr(space + 1));

    while (!in.empty()) {
        auto end = in.find('\n');
        std::string_view line = in.substr(0, end);
        in = end == std::string_view::npos ? std::string_view() : in.substr(end + 1);
        if (line.empty()) break;
        auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string name(line.substr(0, colon));
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        request.headers[name] = std::string(value);
    }
    request.body = fixture.expand(in);

    if (!zelvo::http::parse_target(target, request.path, request.query, &request.raw_path)) return 0;
    Response res;
    if (auto pre = zelvo::http::preflight(request))
        res = std::move(*pre);
    else if (fixture.app->router().matches(request.path) || request.path.rfind("/api/", 0) == 0)
        res = zelvo::http::settle(fixture.app->router().handle(request));
    else
        return 0;
    zelvo::http::add_cors_headers(request, res);
    check(res);
    return 0;
}
