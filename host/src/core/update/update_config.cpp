/*
 * Exposes the endpoint and public-key strings that build macros compile in.
 */
#include "core/update/update_config.h"

namespace zelvo::core::update {

std::string_view update_endpoint() { return ZELVO_UPDATE_ENDPOINT; }

std::string_view update_public_key() { return ZELVO_UPDATE_PUBKEY; }

}  // namespace zelvo::core::update
