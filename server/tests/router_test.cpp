/*
 * Checks the HTTP router and the request-target parser without a socket: requests are built by
 * hand and given straight to Router::handle. An app's own router answers the bootstrap call and
 * shapes every error as JSON with error.message. A bare Router shows how {name} placeholders
 * capture one segment, and parse_target shows how percent-escapes in path and query are decoded or
 * refused.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app.h"
#include "http/router.h"

using zelvo::http::Request;
using zelvo::http::Router;

namespace {
// Builds a request with only method and path set; the method defaults to GET, so most callers pass
// just the path.
Request get(std::string path, std::string method = "GET") {
    Request r;
    r.method = std::move(method);
    r.path = std::move(path);
    return r;
}
}  // namespace

// A fresh app with no stored data, so the bootstrap answer must carry an empty announcements
// array.
TEST(Router, BootstrapAnswersEmptyAnnouncementsAndFlags) {
    zelvo::App app(":memory:", {});
    const Router& router = app.router();
    auto res = router.handle(get("/api/v1/client/bootstrap"));
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.content_type, "application/json");
    auto body = nlohmann::json::parse(res.body);
    EXPECT_TRUE(body.at("announcements").is_array());
    EXPECT_TRUE(body.at("announcements").empty());
    EXPECT_TRUE(body.contains("feature_flags"));
}

// A path matched with the wrong method gives 405, not 404; each case's message is checked to be a
// string.
TEST(Router, UnknownPathIs404AndWrongMethodIs405WithErrorShape) {
    zelvo::App app(":memory:", {});
    const Router& router = app.router();
    struct Case {
        const char* method;
        const char* path;
        int status;
    };
    // The third case shows that matching is on whole paths: one extra segment after a known route
    // gives 404 instead of reaching the handler.
    for (const Case& c : {Case{"GET", "/api/v1/nope", 404}, Case{"POST", "/api/v1/client/bootstrap", 405},
                          Case{"GET", "/api/v1/client/bootstrap/extra", 404}}) {
        auto res = router.handle(get(c.path, c.method));
        EXPECT_EQ(res.status, c.status) << c.method << " " << c.path;
        auto body = nlohmann::json::parse(res.body);
        EXPECT_TRUE(body.at("error").at("message").is_string());
    }
}

TEST(Router, PlaceholdersCaptureOneNonEmptySegment) {
    Router router;
    std::string seen;
    // The handler records the captured id so the test can check which text the placeholder took.
    router.add("GET", "/api/v1/channels/{id}/messages", [&](const Request&, const zelvo::http::Params& p) {
        seen = p.at("id");
        return zelvo::http::json_response(200, "[]");
    });
    EXPECT_EQ(router.handle(get("/api/v1/channels/c-42/messages")).status, 200);
    EXPECT_EQ(seen, "c-42");
    // Two slashes leave an empty segment, which a placeholder does not match, so no route applies
    // and the answer is 404.
    EXPECT_EQ(router.handle(get("/api/v1/channels//messages")).status, 404);
}

// A name without '=' ("x") is stored with an empty value, and '+' in the query turns into a space,
// as the expected "2" suffix shows.
TEST(Target, DecodesPathAndQueryAndRejectsBadEscapes) {
    std::string path;
    std::map<std::string, std::string> query;
    ASSERT_TRUE(zelvo::http::parse_target("/api/v1/games/lookup?name=%D0%A8%D0%B0%D1%85+2&x", path, query));
    EXPECT_EQ(path, "/api/v1/games/lookup");
    EXPECT_EQ(query.at("name"), "Шах 2");
    EXPECT_EQ(query.at("x"), "");
    // A truncated escape, a non-hex escape and a target without a leading slash each make
    // parse_target return false.
    EXPECT_FALSE(zelvo::http::parse_target("/a%2", path, query));
    EXPECT_FALSE(zelvo::http::parse_target("/a%zz", path, query));
    EXPECT_FALSE(zelvo::http::parse_target("no-slash", path, query));
}
