// Registration, e-mail verification, sign-in, token renewal, passwords and sessions.
#include "handlers/routes.h"
#include "net/log.h"

namespace zelvo::handlers {

namespace {
constexpr std::int64_t kMinute = 60 * 1000;
constexpr std::int64_t kAccessLifetime = 60 * kMinute;
constexpr std::int64_t kSessionLifetime = 30 * 24 * 60 * kMinute;
constexpr std::int64_t kCodeLifetime = 15 * kMinute;
constexpr std::int64_t kResetLifetime = 30 * kMinute;
constexpr int kCodeAttempts = 5;

std::string email_of(const json& body) {
    auto email = trim(text(body, "email", 254));
    auto at = email.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= email.size() ||
        email.find_first_of(" \t") != std::string::npos)
        fail(400, "Некорректный e-mail");
    return email;
}

std::string new_password(const json& body, const char* key) {
    auto password = text(body, key, 1024);
    if (char_count(password) < 8) fail(400, "Пароль должен быть не короче 8 символов");
    return password;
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
}  // namespace

void add_auth_routes(http::Router& router, Context& ctx) {
    route(router, ctx, "POST", "/auth/register", Auth::none, [&ctx](Call& c) {
        auto username = trim(text(c.body, "username", 32));
        if (username.empty()) fail(400, "Введите имя пользователя");
        if (username.find('#') != std::string::npos) fail(400, "Имя пользователя не может содержать #");
        auto email = email_of(c.body);
        auto password = new_password(c.body, "password");
        if (!c.body.contains("accepted_terms") || c.body["accepted_terms"] != true)
            fail(400, "Нужно принять пользовательское соглашение, политику приватности и правила сервиса.");
        if (ctx.store.auth_by_email(email)) fail(409, "Этот e-mail уже зарегистрирован");
        auto tag = ctx.store.free_discriminator(username);
        if (!tag) fail(409, "Это имя пользователя занято, выберите другое");
        auto hash = auth::hash_password(password, ctx.config.password_cost);
        Id user = ctx.store.create_user(username, *tag, email, hash, ctx.now_ms());
        auto code = send_code(ctx, user);
        return ok({{"dev_verification_code", dev_value(ctx, code)}});
    });

    route(router, ctx, "POST", "/auth/email/verify", Auth::none, [&ctx](Call& c) {
        auto email = email_of(c.body);
        auto code = trim(text(c.body, "code", 32));
        auto account = ctx.store.auth_by_email(email);
        if (!account) fail(400, "Неверный код подтверждения");
        if (account->verified) fail(400, "E-mail уже подтверждён, войдите в аккаунт");
        auto stored = ctx.store.email_code(account->id);
        if (!stored) fail(400, "Неверный код подтверждения");
        if (stored->attempts >= kCodeAttempts) fail(429, "Слишком много попыток. Запросите новый код");
        if (stored->expires_at <= ctx.now_ms()) fail(400, "Срок действия кода истёк. Запросите новый код");
        if (auth::hash_secret(code) != stored->code_hash) {
            ctx.store.count_code_attempt(account->id);
            fail(400, "Неверный код подтверждения");
        }
        ctx.store.verify_user(account->id);
        return ok(start_session(ctx, account->id));
    });

    route(router, ctx, "POST", "/auth/email/resend", Auth::none, [&ctx](Call& c) {
        auto email = email_of(c.body);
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
        auto account = ctx.store.auth_by_email(email);
        if (!account || !auth::verify_password(account->password_hash, password))
            fail(401, "Неверный e-mail или пароль");
        if (!account->verified) fail(403, "E-mail не подтверждён. Введите код из письма или запросите новый");
        return ok(start_session(ctx, account->id));
    });

    route(router, ctx, "POST", "/auth/refresh", Auth::none, [&ctx](Call& c) {
        auto token = text(c.body, "refresh_token", 200);
        auto found = ctx.store.find_refresh(auth::hash_secret(token));
        if (!found) fail(401, "Недействительный refresh-токен (401)");
        if (!found->current) {
            // A used token coming back means it was copied: end the whole session.
            ctx.store.delete_session(found->session_id);
            log_event("refresh_token_reused", {{"session_id", store::id_text(found->session_id)}});
            fail(401, "Refresh-токен уже использован, сессия завершена (401)");
        }
        auto now = ctx.now_ms();
        if (found->expires_at <= now) {
            ctx.store.delete_session(found->session_id);
            fail(401, "Сессия истекла, войдите снова (401)");
        }
        store::Transaction tx(ctx.store.db());
        ctx.store.rotate_session(found->session_id, now, now + kSessionLifetime);
        auto pair = issue_tokens(ctx, found->session_id, found->user_id);
        tx.commit();
        return ok(pair);
    });

    route(router, ctx, "POST", "/auth/password/forgot", Auth::none, [&ctx](Call& c) {
        auto email = email_of(c.body);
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
        auto user = ctx.store.take_password_reset(auth::hash_secret(token), ctx.now_ms());
        if (!user) fail(400, "Токен сброса пароля недействителен или устарел");
        ctx.store.set_password(*user, auth::hash_password(password, ctx.config.password_cost));
        ctx.store.verify_user(*user);  // the reset proved the mailbox
        ctx.store.delete_all_sessions(*user);
        return no_content();
    });

    route(router, ctx, "PATCH", "/auth/password", Auth::bearer, [&ctx](Call& c) {
        auto current = text(c.body, "current_password", 1024);
        auto next = new_password(c.body, "new_password");
        auto hash = ctx.store.password_hash(c.user);
        if (!hash || !auth::verify_password(*hash, current)) fail(400, "Текущий пароль указан неверно");
        ctx.store.set_password(c.user, auth::hash_password(next, ctx.config.password_cost));
        ctx.store.delete_other_sessions(c.user, c.session);
        return no_content();
    });

    route(router, ctx, "POST", "/auth/logout", Auth::none, [&ctx](Call& c) {
        auto token = text(c.body, "refresh_token", 200);
        if (auto found = ctx.store.find_refresh(auth::hash_secret(token)))
            ctx.store.delete_session(found->session_id);
        return no_content();
    });

    route(router, ctx, "GET", "/auth/sessions", Auth::bearer,
          [&ctx](Call& c) { return ok(ctx.store.sessions(c.user)); });

    route(router, ctx, "DELETE", "/auth/sessions/{session_id}", Auth::bearer, [&ctx](Call& c) {
        Id session = c.id("session_id", "Сессия не найдена");
        if (!ctx.store.delete_user_session(c.user, session)) fail(404, "Сессия не найдена");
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
        return no_content();
    });
}

}  // namespace zelvo::handlers
