#pragma once
// Verification of minisign signatures (Ed25519, plain or over a BLAKE2b-512 pre-hash).

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/update/status.h"

namespace zelvo::core::update {

/// The key line of a minisign public-key file.
struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

/// The contents of a minisign signature file.
struct MinisignSignature {
    /// True for the pre-hashed form ("ED"): the file's BLAKE2b-512 digest was signed.
    bool prehashed = false;
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    /// Text after "trusted comment: ", covered by the global signature.
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

/// Reads a public key given as the Base64 text of a whole two-line public-key file.
Result<MinisignPublicKey> parse_public_key(std::string_view base64_file);

/// Reads a signature given as the Base64 text of a whole signature file.
Result<MinisignSignature> parse_signature(std::string_view base64_file);

/// Checks the key id, the file's signature and the trusted comment's global signature.
Status verify(const MinisignPublicKey& key, const MinisignSignature& signature,
              std::span<const std::uint8_t> data);

/// The same for the contents of `file`. A pre-hashed signature is checked while reading
/// the file piece by piece; a plain one needs the whole file in memory, so the caller
/// bounds the file's size.
Status verify_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                   const std::filesystem::path& file);

}  // namespace zelvo::core::update
