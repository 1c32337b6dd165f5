/*
 * Provides random tokens, random digit codes, BLAKE2b digests of secrets, and Argon2id password
 * strings, all on top of libsodium. Password hashes are computed by the local `argon2id`, so they
 * can pause, and are written as "$argon2id$v=19$m=…,t=…,p=1$salt$tag". `verify_password` parses
 * exactly that shape and recomputes the tag with the stored parameters; any other shape goes to
 * libsodium's verifier. `parameters` is the one source of cost for both hashing and
 * `needs_rehash`, so the two agree.
 */
#include "auth/crypto.h"

#include <sodium.h>

#include <charconv>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace zelvo::auth {
namespace {

/// `bytes` as Base64 of libsodium's `variant`, without padding.
std::string base64(std::span<const std::uint8_t> bytes, int variant) {
    // The encoded length counts a terminating NUL, so the string is cut at the first NUL. For
    // example, 32 bytes in URL-safe form without padding gives 43 characters, and the length
    // reported is 44.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), variant);
    out.resize(out.find('\0'));
    return out;
}

}  // namespace

void init_crypto() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string random_token(std::size_t bytes) {
    std::vector<std::uint8_t> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    return base64(raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

// `randombytes_uniform(10)` gives each digit 0 to 9 with equal chance and no modulo bias; zero or
// negative `digits` yields an empty string.
std::string random_digits(int digits) {
    std::string out;
    for (int i = 0; i < digits; ++i) out.push_back(static_cast<char>('0' + randombytes_uniform(10)));
    return out;
}

// Unkeyed `crypto_generichash` is BLAKE2b; 32 bytes become 64 hex characters, and the extra array
// byte holds the NUL.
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

// Interactive is 2 passes over 19 << 20 bytes, which `hash_password` turns into m=19456 KiB.
Parameters parameters(PasswordCost cost) {
    if (cost == PasswordCost::minimal) return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
    return {2, std::size_t{19} << 20};
}

constexpr std::string_view kPrefix = "$argon2id$v=19$";
constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
constexpr std::size_t kTagBytes = 32;  // as in the library's own strings

/// Reads an unsigned decimal after `label` at `at`; false when there is none or it is too large.
bool read_number(std::string_view text, std::size_t& at, std::string_view label, std::uint32_t& value) {
    // `from_chars` fails both when there are no digits and on values past 32 bits; `at` moves only
    // on success.
    if (text.substr(at, label.size()) != label) return false;
    at += label.size();
    auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() + at) return false;
    at = static_cast<std::size_t>(end - text.data());
    return true;
}

/// A hash string in the one shape made here: "$argon2id$v=19$m=…,t=…,p=1$salt$tag".
struct Parsed {
    std::uint32_t memory_kib = 0, passes = 0;
    std::vector<std::uint8_t> salt, tag;
};

std::optional<Parsed> parse(std::string_view text) {
    if (!text.starts_with(kPrefix)) return std::nullopt;
    Parsed p;
    std::uint32_t lanes = 0;
    std::size_t at = kPrefix.size();
    // Fields must come in the order m, t, p, and lanes must be 1 because the local Argon2id only
    // fills one lane.
    if (!read_number(text, at, "m=", p.memory_kib) || !read_number(text, at, ",t=", p.passes) ||
        !read_number(text, at, ",p=", lanes) || lanes != 1 || text.substr(at, 1) != "$")
        return std::nullopt;
    auto rest = text.substr(at + 1);
    auto split = rest.find('$');
    if (split == std::string_view::npos) return std::nullopt;
    // Decoding never needs more bytes than the Base64 text has. Requiring `end` at the text's end
    // rejects any trailing characters.
    auto decode = [](std::string_view b64, std::vector<std::uint8_t>& out) {
        out.resize(b64.size());
        std::size_t length = 0;
        const char* end = nullptr;
        if (sodium_base642bin(out.data(), out.size(), b64.data(), b64.size(), nullptr, &length, &end,
                              kBase64) != 0 ||
            end != b64.data() + b64.size())
            return false;
        out.resize(length);
        return true;
    };
    if (!decode(rest.substr(0, split), p.salt) || !decode(rest.substr(split + 1), p.tag)) return std::nullopt;
    // What this service would never have made goes to the library's own check.
    if (p.salt.size() < crypto_pwhash_SALTBYTES || p.tag.size() < crypto_generichash_BYTES_MIN ||
        p.tag.size() > 1024 || p.passes < 1 || p.passes > 16 || p.memory_kib < 8 ||
        p.memory_kib > (std::uint32_t{1} << 21))
        return std::nullopt;
    // Reached only with a salt of at least the library's salt size, a 16 to 1024 byte tag, 1 to 16
    // passes and 8 KiB to 2 GiB of memory.
    return p;
}

}  // namespace

// The result is the prefix, then the parameters, then a 16-byte salt as 22 Base64 characters and a
// 32-byte tag as 43.
std::string hash_password(const std::string& password, PasswordCost cost, const PausePoint& pause) {
    auto p = parameters(cost);
    auto memory_kib = static_cast<std::uint32_t>(p.memory / 1024);
    auto passes = static_cast<std::uint32_t>(p.passes);
    std::uint8_t salt[crypto_pwhash_SALTBYTES], tag[kTagBytes];
    randombytes_buf(salt, sizeof salt);
    argon2id(tag, password, salt, passes, memory_kib, pause);
    auto out = std::string(kPrefix) + "m=" + std::to_string(memory_kib) + ",t=" + std::to_string(passes) +
               ",p=1$" + base64(salt, kBase64) + "$" + base64(tag, kBase64);
    sodium_memzero(tag, sizeof tag);
    return out;
}

bool needs_rehash(const std::string& hash, PasswordCost cost) {
    auto p = parameters(cost);
    // The library reads the parameters back out of the string; an unreadable string returns -1,
    // which also counts as needing a rehash.
    return crypto_pwhash_str_needs_rehash(hash.c_str(), p.passes, p.memory) != 0;
}

bool verify_password(const std::string& hash, const std::string& password, const PausePoint& pause) {
    auto parsed = parse(hash);
    if (!parsed) return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
    // The new tag takes the stored tag's length, so stored tags of any accepted length compare
    // byte for byte in constant time.
    std::vector<std::uint8_t> tag(parsed->tag.size());
    argon2id(tag, password, parsed->salt, parsed->passes, parsed->memory_kib, pause);
    bool same = sodium_memcmp(tag.data(), parsed->tag.data(), tag.size()) == 0;
    sodium_memzero(tag.data(), tag.size());
    return same;
}

}  // namespace zelvo::auth
