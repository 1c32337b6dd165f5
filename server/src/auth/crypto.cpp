#include "auth/crypto.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace zelvo::auth {

void init_crypto() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string random_token(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    std::string out(sodium_base64_ENCODED_LEN(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), raw.data(), raw.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(out.find('\0'));
    return out;
}

std::string random_digits(int digits) {
    std::string out;
    for (int i = 0; i < digits; ++i) out.push_back(static_cast<char>('0' + randombytes_uniform(10)));
    return out;
}

std::string hash_secret(const std::string& secret) {
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(secret.data()),
                       secret.size(), nullptr, 0);
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

namespace {
struct Parameters {
    unsigned long long passes;
    std::size_t memory;
};

Parameters parameters(PasswordCost cost) {
    if (cost == PasswordCost::minimal) return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
    return {2, std::size_t{19} << 20};
}
}  // namespace

std::string hash_password(const std::string& password, PasswordCost cost) {
    char out[crypto_pwhash_STRBYTES];
    auto p = parameters(cost);
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), p.passes, p.memory,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool needs_rehash(const std::string& hash, PasswordCost cost) {
    auto p = parameters(cost);
    return crypto_pwhash_str_needs_rehash(hash.c_str(), p.passes, p.memory) != 0;
}

bool verify_password(const std::string& hash, const std::string& password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace zelvo::auth
