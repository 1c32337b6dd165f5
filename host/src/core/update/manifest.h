#pragma once
// The release manifest served at the update endpoint, and the choice of its platform entry.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/update/semver.h"

namespace zelvo::core::update {

/// Text of every failure to obtain a usable manifest.
inline constexpr std::string_view kInvalidReleaseJson =
    "Could not fetch a valid release JSON from the remote";

/// Where one platform's installer is and how it is signed.
struct PlatformEntry {
    std::string url;
    /// Base64 text of the installer's minisign signature file.
    std::string signature;
};

/// A manifest with the entry for this platform already chosen.
struct Manifest {
    std::string version;
    SemVer semver;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    PlatformEntry entry;
    nlohmann::ordered_json raw;
};

/// True when the address's scheme is https (letter case ignored).
bool is_https(std::string_view url);

/// Platform keys to try, in order: the installer kind's own key, then the bare key.
/// An empty kind tries only the bare key.
std::vector<std::string> platform_keys(std::string_view platform, std::string_view installer_kind);

/// Parses a manifest body and picks the first of `keys` it carries (or its top-level
/// single-platform form). A body that is not a manifest fails with kInvalidReleaseJson;
/// a manifest without any of the keys fails with a text naming them and `platforms`.
Result<Manifest> parse_manifest(std::string_view body, const std::vector<std::string>& keys);

}  // namespace zelvo::core::update
