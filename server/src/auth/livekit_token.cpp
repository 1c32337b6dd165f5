/*
 * Builds a LiveKit access token as a compact JWT. livekit_token serialises a fixed HS256 header
 * and a payload made from the grant's fields, encodes each with base64url and joins them with a
 * dot. It then signs that string with HMAC-SHA256, keyed by the API secret. The signature's raw
 * bytes go through the same encoder and are appended after a second dot.
 */
#include "auth/livekit_token.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace zelvo::auth {

std::string base64url(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    // Each full group of three bytes becomes a 24-bit value and then four characters, six bits
    // each; e.g. "Man" (0x4D616E) gives "TWFu". The test i + 2 < size stops before a partial
    // group.
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(v >> s) & 63]);
    }
    // Leftover bytes are padded with zero bits and no '=' is added, so one leftover byte gives two
    // characters and two give three.
    if (bytes.size() - i == 1) {
        unsigned v = byte(i) << 16;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
    } else if (bytes.size() - i == 2) {
        unsigned v = (byte(i) << 16) | (byte(i + 1) << 8);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
    }
    return out;
}

std::string livekit_token(const LiveKitGrant& grant) {
    nlohmann::json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    nlohmann::json payload = {
        {"iss", grant.api_key},
        {"sub", grant.identity},
        {"name", grant.name},
        {"nbf", grant.now_seconds},
        {"exp", grant.now_seconds + grant.ttl_seconds},
        {"video",
         {{"room", grant.room},
          {"roomJoin", true},
          {"canPublish", true},
          {"canSubscribe", true},
          {"canPublishData", true}}},
    };
    std::string signing_input = base64url(header.dump()) + "." + base64url(payload.dump());
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int mac_len = 0;
    // mac_len receives the digest size, 32 bytes for SHA-256. A zero return from HMAC throws
    // instead of producing an unsigned token.
    if (!HMAC(EVP_sha256(), grant.api_secret.data(), static_cast<int>(grant.api_secret.size()),
              reinterpret_cast<const unsigned char*>(signing_input.data()), signing_input.size(), mac,
              &mac_len))
        throw std::runtime_error("HMAC-SHA256 failed");
    return signing_input + "." + base64url(std::string(reinterpret_cast<const char*>(mac), mac_len));
}

}  // namespace zelvo::auth
