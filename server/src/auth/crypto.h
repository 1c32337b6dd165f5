#pragma once
// Secrets: random tokens and codes, their one-way hashes for storage, password hashes.

#include <string>

#include "auth/argon2.h"

namespace zelvo::auth {

/// Call once before any other function here; throws when libsodium cannot start.
void init_crypto();

/// `bytes` random bytes as URL-safe Base64 without padding.
std::string random_token(std::size_t bytes = 32);

/// `digits` random decimal digits (uniform), e.g. a six-digit e-mail code.
std::string random_digits(int digits);

/// Hex BLAKE2b-256 of a token or code: what the store keeps instead of the secret.
std::string hash_secret(const std::string& secret);

/// Password hashing cost: `interactive` for the service, `minimal` for tests.
/// `interactive` is argon2id with 19 MiB, 2 passes, one lane: the first of OWASP's
/// equivalent minimum settings. Of those it was the one that answers a sign-in in well
/// under 100 ms on a two-core machine (about 15 ms a hash) while holding the least
/// memory per hash short of trading it for more passes.
enum class PasswordCost { interactive, minimal };

/// An argon2id hash string (salt and parameters inside), in the library's format.
/// `pause` is called now and then while the hash works (see `argon2id`).
std::string hash_password(const std::string& password, PasswordCost cost, const PausePoint& pause = {});

/// True when `password` matches `hash` (constant-time comparison inside). Strings of
/// another shape than `hash_password` makes are checked by the library, without pauses.
bool verify_password(const std::string& hash, const std::string& password, const PausePoint& pause = {});

/// True when `hash` was made with other parameters than `cost` uses now (e.g. before
/// they changed): a sign-in that proves the password may store a fresh hash.
bool needs_rehash(const std::string& hash, PasswordCost cost);

}  // namespace zelvo::auth
