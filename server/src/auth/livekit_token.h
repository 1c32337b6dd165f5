#pragma once
// LiveKit access tokens: a JWT signed with HMAC-SHA256 by the API secret.

#include <cstdint>
#include <string>

namespace zelvo::auth {

struct LiveKitGrant {
    std::string api_key;
    std::string api_secret;
    std::string room;      ///< e.g. "channel-42"
    std::string identity;  ///< the user's id
    std::string name;      ///< shown to other participants
    std::int64_t now_seconds = 0;
    std::int64_t ttl_seconds = 6 * 3600;
};

/// The signed token "header.payload.signature" (Base64url, no padding).
std::string livekit_token(const LiveKitGrant& grant);

/// URL-safe Base64 without padding.
std::string base64url(const std::string& bytes);

}  // namespace zelvo::auth
