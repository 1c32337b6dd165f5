// Registration, e-mail verification, sign-in, token renewal, passwords and sessions.
//
// Password hashing runs on the worker pool (defer), never on the event loop. Every
// guessable or costly operation is throttled per address and per account or e-mail
// address; the limits refill over time, so nobody stays locked out for long.
#include <cctype>

#include "handlers/routes.h"
#include "log.h"

namespace zelvo::handlers {

namespace {
constexpr std::int64_t kMinute = 60 * 1000;
constexpr std::int64_t kAccessLifetime = 60 * kMinute;
constexpr std::int64_t kSessionLifetime = 30 * 24 * 60 * kMinute;
constexpr std::int64_t kCodeLifetime = 15 * kMinute;
constexpr std::int64_t kResetLifetime = 30 * kMinute;
// How long the previous refresh token still gets the answer it was given.
constexpr std::int64_t kRenewalGrace = kMinute;
constexpr int kCodeAttempts = 5;
constexpr const char* kWrongCode = "Неверный код подтверждения";

std::string email_of(const json& body) {
    auto email = trim(text(body, "email", 254));
    auto at = email.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= email.size() ||
        email.find_first_of(" \t") != std::string::npos)
        fail(400, "Некорректный e-mail");
    return email;
}

/// The key an e-mail address is throttled under (addresses are unique regardless of case).
std::string email_key(const std::string& email) {
    std::string out = email;
    for (auto& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

std::string new_password(const json& body, const char* key) {
    auto password = text(body, key, 1024);
    if (char_count(password) < 8) fail(400, "Пароль должен быть не короче 8 символов");
    return password;
}

/// One limit to respect: a throttle and the key it counts under; no key: not counted.
struct Limit {
    auth::Throttle& throttle;
    std::optional<std::string> key;
};

/// The caller's address as a throttle key, unless per-address limits are off.
std::optional<std::string> address_of(const Context& ctx, const Call& c) {
    if (!ctx.config.address_limits) return std::nullopt;
    return "ip:" + c.request.peer;
}

/// 429 when any limit has no try left now.
void check(const Context& ctx, std::initializer_list<Limit> limits) {
    std::int64_t wait = 0;
    auto now = ctx.now_ms();
    for (const auto& l : limits)
        if (l.key) wait = std::max(wait, l.throttle.wait_ms(*l.key, now));
    if (wait > 0) too_many_attempts(wait);
}

void take(const Context& ctx, std::initializer_list<Limit> limits) {
    auto now = ctx.now_ms();
    for (const auto& l : limits)
        if (l.key) l.throttle.take(*l.key, now);
}

/// A fresh access token for `session`, and the refresh token when `with_refresh`.
json issue_tokens(Context& ctx, Id session, Id user) {
    auto access = auth::random_token();
    auto refresh = auth::random_token();
    auto now = ctx.now_ms();
    ctx.store.add_access_token(auth::hash_secret(access), session, user, now + kAccessLifetime);
    ctx.store.add_refresh_token(auth::hash_secret(refresh), session);
    return {{"access_token", access}, {"refresh_token", refresh}, {"expires_in", kAccessLifetime / 1000}};
}

json start_session(Context& ctx, Id user) {
    auto now = ctx.now_ms();
    store::Transaction tx(ctx.store.db());
    Id session = ctx.store.create_session(user, now, now + kSessionLifetime);
    auto pair = issue_tokens(ctx, session, user);
    tx.commit();
    return pair;
}

std::string send_code(Context& ctx, Id user) {
    auto code = auth::random_digits(6);
    ctx.store.set_email_code(user, auth::hash_secret(code), ctx.now_ms() + kCodeLifetime);
    // The code itself never reaches the log.
    log_event("verification_code_issued", {{"user_id", store::id_text(user)}});
    return code;
}

json dev_value(const Context& ctx, const std::string& value) {
    return ctx.config.dev ? json(value) : json(nullptr);
}

/// The answer to a registration whose address is taken: shaped as a real one, so that it
/// tells nobody who is registered (a development code of the same form that opens nothing).
json decoy_registration(Context& ctx) {
    log_event("registration_for_taken_email");
    return {{"dev_verification_code", dev_value(ctx, auth::random_digits(6))}};
}

/// Drops the kept renewal answers of ended sessions.
void forget_renewals_of(Context& ctx, const std::vector<Id>& sessions) {
    for (Id s : sessions) ctx.renewed.erase(s);
}
}  // namespace

void add_auth_routes(http::Router& router, Context& ctx) {
    route(router, ctx, "POST", "/auth/register", Auth::none, [&ctx](Call& c) {
        auto address = address_of(ctx, c);
        check(ctx, {{ctx.limits.address_hashing, address}, {ctx.limits.address_mail, address}});
        auto username = trim(text(c.body, "username", 32));
        if (username.empty()) fail(400, "Введите имя пользователя");
        if (username.find('#') != std::string::npos) fail(400, "Имя пользователя не может содержать #");
        auto email = email_of(c.body);
        auto password = new_password(c.body, "password");
        if (!c.body.contains("accepted_terms") || c.body["accepted_terms"] != true)
            fail(400, "Нужно принять пользовательское соглашение, политику приватности и правила сервиса.");
        take(ctx, {{ctx.limits.address_hashing, address}, {ctx.limits.address_mail, address}});
        auto cost = ctx.config.password_cost;
        // A taken address is hashed too, so that the answer takes as long either way.
        return defer(
            ctx,
            [pause = ctx.hash_pause, password, cost] { return auth::hash_password(password, cost, pause); },
            [&ctx, username, email](const std::string& hash) {
                if (ctx.store.auth_by_email(email)) return ok(decoy_registration(ctx));
                auto tag = ctx.store.free_discriminator(username);
                if (!tag) fail(409, "Это имя пользователя занято, выберите другое");
                Id user = ctx.store.create_user(username, *tag, email, hash, ctx.now_ms());
                ctx.limits.code_sends.take(email_key(email), ctx.now_ms());
                auto code = send_code(ctx, user);
                return ok({{"dev_verification_code", dev_value(ctx, code)}});
            });
    });

    route(router, ctx, "POST", "/auth/email/verify", Auth::none, [&ctx](Call& c) {
        auto email = email_of(c.body);
        auto code = trim(text(c.body, "code", 32));
        Limit address{ctx.limits.address_failures, address_of(ctx, c)};
        Limit mailbox{ctx.limits.code_failures, email_key(email)};
        check(ctx, {address, mailbox});
        // Unknown, confirmed and mistyped all answer alike: nothing to learn about who is registered.
        auto wrong = [&] {
            take(ctx, {address, mailbox});
            fail(400, kWrongCode);
        };
        auto account = ctx.store.auth_by_email(email);
        if (!account || account->verified) wrong();
        auto stored = ctx.store.email_code(account->id);
        if (!stored) wrong();
        if (stored->attempts >= kCodeAttempts) fail(429, "Слишком много попыток. Запросите новый код");
        if (stored->expires_at <= ctx.now_ms()) fail(400, "Срок действия кода истёк. Запросите новый код");
        if (auth::hash_secret(code) != stored->code_hash) {
            ctx.store.count_code_attempt(account->id);
            wrong();
        }
        ctx.store.verify_user(account->id);
        return ok(start_session(ctx, account->id));
    });

    route(router, ctx, "POST", "/auth/email/resend", Auth::none, [&ctx](Call& c) {
        auto email = email_of(c.body);
        // Counted for every address alike, so the limit itself tells nothing either.
        std::initializer_list<Limit> limits = {{ctx.limits.address_mail, address_of(ctx, c)},
                                               {ctx.limits.code_sends, email_key(email)}};
        check(ctx, limits);
        take(ctx, limits);
        auto account = ctx.store.auth_by_email(email);
        // The same answer for unknown and confirmed addresses: nothing to learn about who is registered.
        if (!account || account->verified) return ok({{"dev_code", nullptr}});
        return ok({{"dev_code", dev_value(ctx, send_code(ctx, account->id))}});
    });

    route(router, ctx, "POST", "/auth/login", Auth::none, [&ctx](Call& c) {
        auto email = email_of(c.body);
        auto password = text(c.body, "password", 1024);
        if (c.body.contains("totp_code") && !c.body["totp_code"].is_null() &&
            !c.body["totp_code"].is_string())
            fail(400, "Поле totp_code должно быть строкой");
        auto address = address_of(ctx, c);
        auto account_key = email_key(email);
        auto pair_key = account_key + "|" + c.request.peer;
        check(ctx, {{ctx.limits.address_hashing, address},
                    {ctx.limits.address_failures, address},
                    {ctx.limits.account_failures, account_key},
                    {ctx.limits.pair_failures, pair_key}});
        take(ctx, {{ctx.limits.address_hashing, address}});
        auto account = ctx.store.auth_by_email(email);
        // Unknown addresses are checked against a hash of nothing, so that the answer takes
        // as long as for a real account.
        std::string hash = account ? account->password_hash : ctx.dummy_hash;
        bool real = account.has_value();
        auto cost = ctx.config.password_cost;
        struct Checked {
            bool matches = false;
            std::optional<std::string> fresh;  ///< the password hashed anew with today's parameters
        };
        return defer(
            ctx,
            [pause = ctx.hash_pause, hash, password, real, cost] {
                Checked out;
                out.matches = auth::verify_password(hash, password, pause);
                if (out.matches && real && auth::needs_rehash(hash, cost))
                    out.fresh = auth::hash_password(password, cost, pause);
                return out;
            },
            [&ctx, account, address, account_key, pair_key](const Checked& checked) {
                bool matches = checked.matches;
                // Only over the hash that was checked: a password changed meanwhile stays.
                if (account && matches && checked.fresh)
                    ctx.store.replace_password(account->id, account->password_hash, *checked.fresh);
                if (!account || !matches) {
                    take(ctx, {{ctx.limits.address_failures, address},
                               {ctx.limits.account_failures, account_key},
                               {ctx.limits.pair_failures, pair_key}});
                    fail(401, "Неверный e-mail или пароль");
                }
                ctx.limits.pair_failures.reset(pair_key);
                if (!account->verified)
                    fail(403, "E-mail не подтверждён. Введите код из письма или запросите новый");
                return ok(start_session(ctx, account->id));
            });
    });

    route(router, ctx, "POST", "/auth/refresh", Auth::none, [&ctx](Call& c) {
        auto token = text(c.body, "refresh_token", 200);
        auto token_hash = auth::hash_secret(token);
        auto found = ctx.store.find_refresh(token_hash);
        if (!found) fail(401, "Недействительный refresh-токен (401)");
        auto now = ctx.now_ms();
        if (!found->current) {
            // The answer to the last renewal may have been lost: the token it exchanged gets
            // that same answer again for a short while.
            auto grace = ctx.renewed.find(found->session_id);
            if (grace != ctx.renewed.end() && grace->second.previous_hash == token_hash &&
                grace->second.until > now)
                return ok(grace->second.pair);
            // A used token coming back otherwise means it was copied: end the whole session.
            ctx.store.delete_session(found->session_id);
            ctx.hub.end_session(found->session_id);
            forget_renewals_of(ctx, {found->session_id});
            log_event("refresh_token_reused", {{"session_id", store::id_text(found->session_id)}});
            fail(401, "Refresh-токен уже использован, сессия завершена (401)");
        }
        if (found->expires_at <= now) {
            ctx.store.delete_session(found->session_id);
            ctx.hub.end_session(found->session_id);
            fail(401, "Сессия истекла, войдите снова (401)");
        }
        store::Transaction tx(ctx.store.db());
        ctx.store.rotate_session(found->session_id, now, now + kSessionLifetime);
        auto pair = issue_tokens(ctx, found->session_id, found->user_id);
        tx.commit();
        // The session's open realtime connections live on with the renewed token.
        ctx.hub.extend_session(found->session_id, now + kAccessLifetime);
        if (ctx.renewed.size() > 10'000)
            std::erase_if(ctx.renewed, [now](const auto& kv) { return kv.second.until <= now; });
        ctx.renewed[found->session_id] = {token_hash, pair, now + kRenewalGrace};
        return ok(pair);
    });

    route(router, ctx, "POST", "/auth/password/forgot", Auth::none, [&ctx](Call& c) {
        auto email = email_of(c.body);
        std::initializer_list<Limit> limits = {{ctx.limits.address_mail, address_of(ctx, c)},
                                               {ctx.limits.reset_sends, email_key(email)}};
        check(ctx, limits);
        take(ctx, limits);
        auto account = ctx.store.auth_by_email(email);
        if (!account) return ok({{"dev_reset_token", nullptr}});
        auto token = auth::random_token(24);
        ctx.store.add_password_reset(auth::hash_secret(token), account->id, ctx.now_ms() + kResetLifetime);
        log_event("password_reset_issued", {{"user_id", store::id_text(account->id)}});
        return ok({{"dev_reset_token", dev_value(ctx, token)}});
    });

    route(router, ctx, "POST", "/auth/password/reset", Auth::none, [&ctx](Call& c) {
        auto token = trim(text(c.body, "token", 200));
        auto password = new_password(c.body, "password");
        auto address = address_of(ctx, c);
        check(ctx, {{ctx.limits.address_failures, address}, {ctx.limits.address_hashing, address}});
        auto user = ctx.store.take_password_reset(auth::hash_secret(token), ctx.now_ms());
        if (!user) {
            take(ctx, {{ctx.limits.address_failures, address}});
            fail(400, "Токен сброса пароля недействителен или устарел");
        }
        take(ctx, {{ctx.limits.address_hashing, address}});
        auto cost = ctx.config.password_cost;
        Id who = *user;
        return defer(
            ctx,
            [pause = ctx.hash_pause, password, cost] { return auth::hash_password(password, cost, pause); },
            [&ctx, who](const std::string& hash) {
                ctx.store.set_password(who, hash);
                ctx.store.verify_user(who);  // the reset proved the mailbox
                ctx.store.delete_all_sessions(who);
                ctx.hub.end_sessions_of(who);
                return no_content();
            });
    });

    route(router, ctx, "PATCH", "/auth/password", Auth::bearer, [&ctx](Call& c) {
        auto current = text(c.body, "current_password", 1024);
        auto next = new_password(c.body, "new_password");
        auto address = address_of(ctx, c);
        auto account_key = "id:" + store::id_text(c.user);
        check(ctx, {{ctx.limits.address_hashing, address}, {ctx.limits.account_failures, account_key}});
        take(ctx, {{ctx.limits.address_hashing, address}});
        auto stored = ctx.store.password_hash(c.user).value_or(ctx.dummy_hash);
        auto cost = ctx.config.password_cost;
        Id user = c.user, session = c.session;
        return defer(
            ctx,
            [pause = ctx.hash_pause, stored, current, next, cost]() -> std::optional<std::string> {
                if (!auth::verify_password(stored, current, pause)) return std::nullopt;
                return auth::hash_password(next, cost, pause);
            },
            [&ctx, user, session, account_key](const std::optional<std::string>& hash) {
                if (!hash) {
                    ctx.limits.account_failures.take(account_key, ctx.now_ms());
                    fail(400, "Текущий пароль указан неверно");
                }
                ctx.store.set_password(user, *hash);
                ctx.store.delete_other_sessions(user, session);
                ctx.hub.end_sessions_of(user, session);
                return no_content();
            });
    });

    route(router, ctx, "POST", "/auth/logout", Auth::none, [&ctx](Call& c) {
        auto token = text(c.body, "refresh_token", 200);
        if (auto found = ctx.store.find_refresh(auth::hash_secret(token))) {
            ctx.store.delete_session(found->session_id);
            ctx.hub.end_session(found->session_id);
            forget_renewals_of(ctx, {found->session_id});
        }
        return no_content();
    });

    route(router, ctx, "GET", "/auth/sessions", Auth::bearer,
          [&ctx](Call& c) { return ok(ctx.store.sessions(c.user)); });

    route(router, ctx, "DELETE", "/auth/sessions/{session_id}", Auth::bearer, [&ctx](Call& c) {
        Id session = c.id("session_id", "Сессия не найдена");
        if (!ctx.store.delete_user_session(c.user, session)) fail(404, "Сессия не найдена");
        ctx.hub.end_session(session);
        forget_renewals_of(ctx, {session});
        return no_content();
    });

    route(router, ctx, "DELETE", "/auth/sessions", Auth::bearer, [&ctx](Call& c) {
        Id keep = c.session;
        if (c.body.contains("refresh_token") && c.body["refresh_token"].is_string()) {
            auto found =
                ctx.store.find_refresh(auth::hash_secret(c.body["refresh_token"].get<std::string>()));
            if (found && found->user_id == c.user) keep = found->session_id;
        }
        ctx.store.delete_other_sessions(c.user, keep);
        ctx.hub.end_sessions_of(c.user, keep);
        return no_content();
    });
}

}  // namespace zelvo::handlers
