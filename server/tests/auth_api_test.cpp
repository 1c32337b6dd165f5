// Accounts and sessions: validation, verification codes, sign-in, token rotation.
#include "api_fixture.h"

namespace zelvo::testing {
namespace {

class AuthApi : public ApiTest {};

TEST_F(AuthApi, RegisterRefusesBadBodiesWithAClearText) {
    signup("taken");
    const json good = {{"username", "anna"},
                       {"email", "anna@example.test"},
                       {"password", "password-1"},
                       {"accepted_terms", true}};
    // Each case pairs a raw body with the status and the exact text expected in error.message.
    struct Case {
        const char* why;
        std::string body;  // raw text, so malformed JSON can be sent too
        int status;
        std::string message;
    };
    // Builds a body from good with one key replaced, or removed when given the discarded value,
    // and returns it as text for Case.body.
    auto with = [&](const char* key, json value) {
        json b = good;
        if (value.is_discarded())
            b.erase(key);
        else
            b[key] = value;
        return b.dump();
    };
    // The cases run from malformed text through a missing or wrong-typed field to each field's own
    // rule, each answered 400.
    const std::vector<Case> cases = {
        {"not JSON", "{\"username\":", 400, "Некорректный JSON в теле запроса"},
        {"not an object", "[1,2]", 400, "Тело запроса должно быть JSON-объектом"},
        {"no username", with("username", json::value_t::discarded), 400, "Не указано поле username"},
        {"username not text", with("username", 5), 400, "Поле username должно быть строкой"},
        {"username too long", with("username", std::string(33, 'a')), 400,
         "Поле username длиннее 32 символов"},
        {"blank username", with("username", "   "), 400, "Введите имя пользователя"},
        {"bad e-mail", with("email", "anna"), 400, "Некорректный e-mail"},
        {"short password", with("password", "1234567"), 400, "Пароль должен быть не короче 8 символов"},
        {"terms not accepted", with("accepted_terms", false), 400,
         "Нужно принять пользовательское соглашение, политику приватности и правила сервиса."},
    };
    // Each case builds the request by hand with the raw body and hands it straight to the router,
    // so text that is not JSON reaches the handler.
    for (const auto& c : cases) {
        http::Request r;
        r.method = "POST";
        r.path = "/api/v1/auth/register";
        r.body = c.body;
        // Unlike call, the result is read straight from handle, without settle.
        auto res = app->router().handle(r);
        EXPECT_EQ(res.status, c.status) << c.why;
        // The error text must match exactly, not just the status.
        EXPECT_EQ(json::parse(res.body)["error"]["message"], c.message) << c.why;
    }
    // 32 Cyrillic letters are 64 bytes but 32 characters: allowed.
    std::string cyr;
    for (int i = 0; i < 32; ++i) cyr += "ж";
    EXPECT_EQ(call("POST", "/api/v1/auth/register", json::parse(with("username", cyr))).status, 200);
}

TEST_F(AuthApi, VerificationCodeIsSixDigitsLimitedAndExpiring) {
    auto reg = call("POST", "/api/v1/auth/register",
                    {{"username", "anna"},
                     {"email", "anna@example.test"},
                     {"password", "password-1"},
                     {"accepted_terms", true}});
    std::string code = reg.body["dev_verification_code"];
    EXPECT_EQ(code.size(), 6u);
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);

    auto login =
        call("POST", "/api/v1/auth/login", {{"email", "anna@example.test"}, {"password", "password-1"}});
    // Sign-in before verification is refused with 403 and a message saying the e-mail is
    // unconfirmed.
    EXPECT_EQ(login.status, 403);
    EXPECT_NE(login.body["error"]["message"].get<std::string>().find("не подтверждён"), std::string::npos);

    // A code sure to be wrong: 111111 when the real one happens to be 000000, otherwise 000000.
    std::string wrong = code == "000000" ? "111111" : "000000";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(call("POST", "/api/v1/auth/email/verify", {{"email", "anna@example.test"}, {"code", wrong}})
                      .status,
                  400);
    // Attempts are used up: even the right code is refused until a new one is sent.
    auto blocked =
        call("POST", "/api/v1/auth/email/verify", {{"email", "anna@example.test"}, {"code", code}});
    // After five failed tries the right code itself gets 429, so the count of attempts, not the
    // code, decides.
    EXPECT_EQ(blocked.status, 429);

    // A resend returns its code as dev_code, a different field from registration's
    // dev_verification_code.
    auto resent = call("POST", "/api/v1/auth/email/resend", {{"email", "anna@example.test"}});
    std::string fresh = resent.body["dev_code"];
    // Sixteen minutes on, the fresh code has expired, so codes live less than that.
    now += 16 * 60 * 1000;
    auto expired =
        call("POST", "/api/v1/auth/email/verify", {{"email", "anna@example.test"}, {"code", fresh}});
    EXPECT_EQ(expired.body["error"]["message"], "Срок действия кода истёк. Запросите новый код");

    // A code verified right after its resend succeeds and signs the account in with tokens.
    fresh = call("POST", "/api/v1/auth/email/resend", {{"email", "anna@example.test"}}).body["dev_code"];
    auto ok = call("POST", "/api/v1/auth/email/verify", {{"email", "anna@example.test"}, {"code", fresh}});
    ASSERT_EQ(ok.status, 200);
    EXPECT_TRUE(ok.body["access_token"].is_string());

    // Signing in works now; a two-factor field is accepted and ignored.
    auto signed_in =
        call("POST", "/api/v1/auth/login",
             {{"email", "Anna@Example.test"}, {"password", "password-1"}, {"totp_code", "123456"}});
    // The e-mail sent here differs in case from the registered one, yet sign-in succeeds.
    EXPECT_EQ(signed_in.status, 200);
    auto bad =
        call("POST", "/api/v1/auth/login", {{"email", "anna@example.test"}, {"password", "password-2"}});
    EXPECT_EQ(bad.status, 401);
    // A wrong password gets 401 and a text that does not say whether the e-mail or the password
    // was wrong.
    EXPECT_EQ(bad.body["error"]["message"], "Неверный e-mail или пароль");
}

TEST_F(AuthApi, WithoutDevModeNoCodesAreReturned) {
    // The fixture's constructor forces dev on, so it is switched off on the live context
    // afterwards.
    app->context().config.dev = false;
    auto reg = call("POST", "/api/v1/auth/register",
                    {{"username", "anna"},
                     {"email", "anna@example.test"},
                     {"password", "password-1"},
                     {"accepted_terms", true}});
    EXPECT_EQ(reg.status, 200);
    // Without dev mode the answer has no code; reading the missing key yields null.
    EXPECT_TRUE(reg.body["dev_verification_code"].is_null());
}

TEST_F(AuthApi, RefreshRotatesAndAReusedTokenEndsTheSession) {
    auto anna = signup("anna");
    auto first = call("POST", "/api/v1/auth/refresh", {{"refresh_token", anna.refresh}});
    ASSERT_EQ(first.status, 200);
    // Refresh returns a new pair, neither token equal to the old ones.
    EXPECT_NE(first.body["refresh_token"], anna.refresh);
    EXPECT_NE(first.body["access_token"], anna.access);
    std::string access = first.body["access_token"];
    EXPECT_EQ(get("/api/v1/users/@me", access).status, 200);
    // The one session records when it was rotated.
    EXPECT_FALSE(get("/api/v1/auth/sessions", access).body[0]["rotated_at"].is_null());

    // The old token comes back (after the short grace for a lost answer): the whole
    // session ends, including the new tokens.
    now += 61 * 1000;
    auto reuse = call("POST", "/api/v1/auth/refresh", {{"refresh_token", anna.refresh}});
    EXPECT_EQ(reuse.status, 401);
    // The reuse revokes the access token handed out by the rotation too.
    EXPECT_EQ(get("/api/v1/users/@me", access).status, 401);
    EXPECT_EQ(call("POST", "/api/v1/auth/refresh", {{"refresh_token", first.body["refresh_token"]}}).status,
              401);
    // An unknown token is refused the same way.
    EXPECT_EQ(call("POST", "/api/v1/auth/refresh", {{"refresh_token", "made-up"}}).status, 401);
}

TEST_F(AuthApi, AccessTokensLiveAnHourAndRejectionsPassTheClientsUnauthorizedTest) {
    auto anna = signup("anna");
    // At 59 minutes the token still works; at 61 it is refused, so its life ends in between.
    now += 59 * 60 * 1000;
    EXPECT_EQ(get("/api/v1/users/@me", anna.access).status, 200);
    now += 2 * 60 * 1000;
    auto expired = get("/api/v1/users/@me", anna.access);
    EXPECT_EQ(expired.status, 401);
    // The 401 also appears in the error text, as the test's name requires of rejections.
    EXPECT_NE(expired.body["error"]["message"].get<std::string>().find("401"), std::string::npos);
    // No token and a malformed one are refused alike.
    EXPECT_EQ(get("/api/v1/users/@me").status, 401);
    EXPECT_EQ(get("/api/v1/users/@me", "garbage").status, 401);
}

TEST_F(AuthApi, SessionsCanBeListedAndEnded) {
    auto anna = signup("anna");
    auto second =
        call("POST", "/api/v1/auth/login", {{"email", "anna@example.test"}, {"password", "password-1"}});
    auto third =
        call("POST", "/api/v1/auth/login", {{"email", "anna@example.test"}, {"password", "password-1"}});
    auto boris = signup("boris");
    auto sessions = get("/api/v1/auth/sessions", anna.access).body;
    // Signup and two sign-ins make three sessions for Anna; Boris's own is not listed.
    ASSERT_EQ(sessions.size(), 3u);

    // Someone else's session is not found, not ended.
    EXPECT_EQ(
        call("DELETE", "/api/v1/auth/sessions/" + sessions[1]["id"].get<std::string>(), nullptr, boris.access)
            .status,
        404);
    // Index 1 is expected to be the second sign-in, which the check below confirms by its dead
    // access token.
    EXPECT_EQ(
        call("DELETE", "/api/v1/auth/sessions/" + sessions[1]["id"].get<std::string>(), nullptr, anna.access)
            .status,
        204);
    EXPECT_EQ(get("/api/v1/users/@me", second.body["access_token"]).status, 401);

    // Ending all sessions with Anna's refresh token keeps the session that token belongs to and
    // ends the rest, the third sign-in among them.
    EXPECT_EQ(call("DELETE", "/api/v1/auth/sessions", {{"refresh_token", anna.refresh}}, anna.access).status,
              204);
    EXPECT_EQ(get("/api/v1/users/@me", third.body["access_token"]).status, 401);
    EXPECT_EQ(get("/api/v1/auth/sessions", anna.access).body.size(), 1u);
    // Another user's session is untouched.
    EXPECT_EQ(get("/api/v1/users/@me", boris.access).status, 200);

    // Logout needs only the refresh token, without an access token, and ends the last session.
    EXPECT_EQ(call("POST", "/api/v1/auth/logout", {{"refresh_token", anna.refresh}}).status, 204);
    EXPECT_EQ(get("/api/v1/users/@me", anna.access).status, 401);
}

TEST_F(AuthApi, PasswordResetTokenIsSingleUseAndChangeNeedsTheCurrentPassword) {
    auto anna = signup("anna");
    std::string token = call("POST", "/api/v1/auth/password/forgot", {{"email", "anna@example.test"}})
                            .body["dev_reset_token"];
    EXPECT_EQ(
        call("POST", "/api/v1/auth/password/reset", {{"token", token}, {"password", "new-password"}}).status,
        204);
    // The same reset token is refused the second time.
    EXPECT_EQ(
        call("POST", "/api/v1/auth/password/reset", {{"token", token}, {"password", "other-pass"}}).status,
        400);
    EXPECT_EQ(get("/api/v1/users/@me", anna.access).status, 401);  // a reset signs out everywhere
    auto login =
        call("POST", "/api/v1/auth/login", {{"email", "anna@example.test"}, {"password", "new-password"}});
    ASSERT_EQ(login.status, 200);
    std::string access = login.body["access_token"];

    auto wrong = call("PATCH", "/api/v1/auth/password",
                      {{"current_password", "nope-nope"}, {"new_password", "third-password"}}, access);
    // A wrong current password gets 400, not 401, and changes nothing, as the next call with the
    // right one shows.
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(call("PATCH", "/api/v1/auth/password",
                   {{"current_password", "new-password"}, {"new_password", "third-password"}}, access)
                  .status,
              204);
    EXPECT_EQ(
        call("POST", "/api/v1/auth/login", {{"email", "anna@example.test"}, {"password", "third-password"}})
            .status,
        200);

    // The late token is asked for 31 minutes on and used 31 minutes after that, so reset tokens
    // live less than 31 minutes.
    now += 31 * 60 * 1000;
    std::string late = call("POST", "/api/v1/auth/password/forgot", {{"email", "anna@example.test"}})
                           .body["dev_reset_token"];
    now += 31 * 60 * 1000;
    EXPECT_EQ(
        call("POST", "/api/v1/auth/password/reset", {{"token", late}, {"password", "another-one"}}).status,
        400);
}

TEST_F(AuthApi, SignInMovesAHashMadeWithOtherParametersToTodaysOnce) {
    auto anna = signup("anna");
    // The store works with parsed ids, not the text ones the API returns.
    auto id = *store::parse_id(anna.id);
    auto& store = app->store();
    // An account from before the parameters changed.
    auto old_hash = auth::hash_password("password-1", auth::PasswordCost::interactive);
    store.set_password(id, old_hash);
    auto login = [&](const char* password) {
        return call("POST", "/api/v1/auth/login", {{"email", "anna@example.test"}, {"password", password}})
            .status;
    };

    EXPECT_EQ(login("wrong-password"), 401);
    EXPECT_EQ(store.password_hash(id), old_hash);  // a wrong password changes nothing

    // The first right password rewrites the hash at the configured cost.
    EXPECT_EQ(login("password-1"), 200);
    auto fresh = store.password_hash(id).value();
    EXPECT_NE(fresh, old_hash);
    // needs_rehash against minimal is false, so the new hash uses today's parameters.
    EXPECT_FALSE(auth::needs_rehash(fresh, auth::PasswordCost::minimal));
    EXPECT_EQ(login("password-1"), 200);
    EXPECT_EQ(store.password_hash(id), fresh);  // moved once, then left alone
    // A wrong password is still refused against the new hash.
    EXPECT_EQ(login("wrong-password"), 401);

    // The move is made over the checked hash only: a password changed meanwhile stays.
    EXPECT_FALSE(store.replace_password(id, old_hash, "something else"));
    EXPECT_EQ(store.password_hash(id), fresh);
}

TEST_F(AuthApi, PasswordHashesStopWhereTheServiceLetsThemWait) {
    // Every hash a request makes stops at the service's pause point: none may hold a core
    // through a delivery.
    int pauses = 0;
    // The hook is counted instead of pausing, and std::exchange below reads and resets the count
    // per request.
    app->context().hash_pause = [&] { ++pauses; };
    auto anna = signup("anna");
    // Checks the status and returns the pauses since the last reset, zeroing them for the next
    // request.
    auto after = [&](const Answer& answer, int expected_status) {
        EXPECT_EQ(answer.status, expected_status) << answer.body;
        return std::exchange(pauses, 0);
    };
    // Registration hashes the password at least once.
    EXPECT_GT(std::exchange(pauses, 0), 0);  // registration
    EXPECT_GT(after(call("POST", "/api/v1/auth/login",
                         {{"email", "anna@example.test"}, {"password", "password-1"}}),
                    200),
              0);
    // An unknown e-mail still costs a hash, so the pause count is above zero for it too.
    EXPECT_GT(after(call("POST", "/api/v1/auth/login",
                         {{"email", "nobody@example.test"}, {"password", "password-1"}}),
                    401),
              0);
    EXPECT_GT(after(call("PATCH", "/api/v1/auth/password",
                         {{"current_password", "password-1"}, {"new_password", "password-2"}}, anna.access),
                    204),
              1);  // the check and the new hash
}

TEST_F(AuthApi, ProfileChangesKeepNameAndTagUnique) {
    auto anna = signup("anna");
    auto boris = signup("boris");
    std::string tag = get("/api/v1/users/@me", boris.access).body["discriminator"];
    // Taking Boris's name and tag together is a 409 conflict.
    auto clash =
        call("PATCH", "/api/v1/users/@me", {{"username", "boris"}, {"discriminator", tag}}, anna.access);
    EXPECT_EQ(clash.status, 409);
    // An empty avatar_url and a null banner_url are both accepted in one change.
    auto changed = call("PATCH", "/api/v1/users/@me",
                        {{"username", "anya"},
                         {"discriminator", "0042"},
                         {"avatar_url", ""},
                         {"banner_url", nullptr},
                         {"bio", "Люблю чай"}},
                        anna.access);
    ASSERT_EQ(changed.status, 200) << changed.body;
    EXPECT_EQ(changed.body["username"], "anya");
    EXPECT_EQ(changed.body["discriminator"], "0042");
    EXPECT_EQ(changed.body["bio"], "Люблю чай");
    // Written as 0042 the tag passed; as 42 it is refused with 400.
    EXPECT_EQ(call("PATCH", "/api/v1/users/@me", {{"discriminator", "42"}}, anna.access).status, 400);
    // A 191-character bio is over the limit and refused.
    EXPECT_EQ(call("PATCH", "/api/v1/users/@me", {{"bio", std::string(191, 'x')}}, anna.access).status, 400);
}

}  // namespace
}  // namespace zelvo::testing
