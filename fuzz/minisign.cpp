// minisign public keys and signatures as the updater reads them: the key comes from the
// build, the signature from the release manifest, so anything may arrive there. The
// first byte picks what the rest is:
//   0  the Base64 text of a signature file         2  the Base64 text of a public-key file
//   1  a signature file (encoded here)             3  a public-key file (encoded here)
//   4  the downloaded bytes, checked with a genuine signature
// Nothing may crash, and nothing but the genuine key, signature and bytes may verify.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "core/update/minisign.h"

namespace {

using namespace zelvo::core::update;

std::string base64(std::span<const std::uint8_t> bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

std::string base64(std::string_view text) {
    return base64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

/// A release key, a file and its genuine signature, made once.
struct Genuine {
    MinisignPublicKey key;
    MinisignSignature signature;
    std::string data = "zelvo release bytes";

    Genuine() {
        if (sodium_init() < 0) std::abort();
        std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed{};
        seed.fill(7);
        std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> pk{};
        std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> sk{};
        crypto_sign_seed_keypair(pk.data(), sk.data(), seed.data());
        const std::array<std::uint8_t, 8> key_id{1, 2, 3, 4, 5, 6, 7, 8};

        std::string key_line = "Ed";
        key_line.append(reinterpret_cast<const char*>(key_id.data()), key_id.size());
        key_line.append(reinterpret_cast<const char*>(pk.data()), pk.size());
        auto parsed_key =
            parse_public_key(base64("untrusted comment: minisign public key\n" + base64(key_line) + "\n"));
        if (!parsed_key) std::abort();
        key = parsed_key.value();

        std::array<std::uint8_t, 64> sig{};
        crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const std::uint8_t*>(data.data()),
                             data.size(), sk.data());
        const std::string comment = "timestamp:0\tfile:release";
        std::string global_message(reinterpret_cast<const char*>(sig.data()), sig.size());
        global_message += comment;
        std::array<std::uint8_t, 64> global{};
        crypto_sign_detached(global.data(), nullptr,
                             reinterpret_cast<const std::uint8_t*>(global_message.data()),
                             global_message.size(), sk.data());
        std::string sig_line = "Ed";
        sig_line.append(reinterpret_cast<const char*>(key_id.data()), key_id.size());
        sig_line.append(reinterpret_cast<const char*>(sig.data()), sig.size());
        auto file = "untrusted comment: signature from minisign secret key\n" + base64(sig_line) +
                    "\ntrusted comment: " + comment + "\n" + base64(global) + "\n";
        auto parsed = parse_signature(base64(file));
        if (!parsed) std::abort();
        signature = parsed.value();
        if (!verify(key, signature, bytes(data))) std::abort();
    }

    static std::span<const std::uint8_t> bytes(std::string_view s) {
        return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
    }
};

bool same(const MinisignSignature& a, const MinisignSignature& b) {
    return a.prehashed == b.prehashed && a.key_id == b.key_id && a.signature == b.signature &&
           a.trusted_comment == b.trusted_comment && a.global_signature == b.global_signature;
}

void check_signature(const Genuine& g, std::string_view base64_file) {
    auto sig = parse_signature(base64_file);
    if (!sig) return;
    if (verify(g.key, sig.value(), Genuine::bytes(g.data)) && !same(sig.value(), g.signature)) std::abort();
}

void check_key(const Genuine& g, std::string_view base64_file) {
    auto key = parse_public_key(base64_file);
    if (!key) return;
    const bool genuine = key.value().key == g.key.key && key.value().key_id == g.key.key_id;
    if (verify(key.value(), g.signature, Genuine::bytes(g.data)) && !genuine) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Genuine genuine;
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
        case 0:
            check_signature(genuine, rest);
            break;
        case 1:
            check_signature(genuine, base64(rest));
            break;
        case 2:
            check_key(genuine, rest);
            break;
        case 3:
            check_key(genuine, base64(rest));
            break;
        default:
            if (verify(genuine.key, genuine.signature, Genuine::bytes(rest)) && rest != genuine.data)
                std::abort();
            break;
    }
    return 0;
}
