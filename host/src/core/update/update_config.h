#pragma once
// Update settings fixed when the client is built.

#include <string_view>

namespace zelvo::core::update {

/// HTTPS address of the release manifest (build setting ZELVO_UPDATE_ENDPOINT).
std::string_view update_endpoint();

/// Base64 of the release key's minisign public-key file (build setting
/// ZELVO_UPDATE_PUBKEY); empty in builds made without a release key.
std::string_view update_public_key();

}  // namespace zelvo::core::update
