#pragma once
// Semantic versions (MAJOR.MINOR.PATCH[-pre-release][+build]) and their precedence order.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::core::update {

/// A parsed semantic version; build metadata is kept out because it has no precedence.
struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    /// Dot-separated pre-release identifiers; empty for a normal release.
    std::vector<std::string> pre_release;
};

/// Parses a strict semantic version; nullopt when the text is not one.
std::optional<SemVer> parse_semver(std::string_view text);

/// Precedence order: numeric core first, then a release ranks above its pre-releases,
/// and pre-release identifiers compare numerically or as ASCII text, field by field.
std::strong_ordering compare(const SemVer& a, const SemVer& b);

}  // namespace zelvo::core::update
