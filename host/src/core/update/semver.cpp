/*
 * Parses strict semantic version text and orders versions by precedence. parse_semver removes the
 * build metadata after the first '+', then the pre-release after the first '-', and requires
 * exactly three numeric core fields. compare walks the core numbers and then the pre-release
 * identifiers that parse_semver stored. The helpers are shared: all_digits tells compare which
 * identifiers are numeric, and numeric enforces the no-leading-zero and 64-bit limits on the core
 * fields and on numeric pre-release identifiers.
 */
#include "core/update/semver.h"

#include <algorithm>
#include <charconv>

namespace zelvo::core::update {
namespace {

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_chars(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

/// A numeric field: digits without a leading zero, within 64 bits.
std::optional<std::uint64_t> numeric(std::string_view s) {
    if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    // from_chars reports result_out_of_range past 2^64-1, so "18446744073709551616" becomes
    // nullopt rather than a wrapped value.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Empty pieces are kept: "a..b" gives {"a", "", "b"} and "" gives {""}, so callers see empty
// identifiers and reject them. The views point into the caller's text.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto pos = s.find(sep);
        parts.push_back(s.substr(0, pos));
        if (pos == std::string_view::npos) return parts;
        s.remove_prefix(pos + 1);
    }
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
    // Build metadata is checked and then dropped: "1.2.3-rc.1+exp.sha" leaves "1.2.3-rc.1".
    // "1.2.3+" fails because its one identifier is empty.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        for (auto id : split(text.substr(plus + 1), '.'))
            if (!identifier_chars(id)) return std::nullopt;
        text = text.substr(0, plus);
    }
    std::string_view pre;
    // The first '-' splits, so later hyphens stay inside the pre-release: "1.0.0-x-y" has the
    // pre-release "x-y".
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        pre = text.substr(dash + 1);
        text = text.substr(0, dash);
        if (pre.empty()) return std::nullopt;
    }
    auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    auto major = numeric(core[0]);
    auto minor = numeric(core[1]);
    auto patch = numeric(core[2]);
    if (!major || !minor || !patch) return std::nullopt;

    SemVer version{*major, *minor, *patch, {}};
    if (!pre.empty()) {
        for (auto id : split(pre, '.')) {
            if (!identifier_chars(id)) return std::nullopt;
            // Numeric pre-release identifiers must not carry leading zeros.
            if (all_digits(id) && !numeric(id)) return std::nullopt;
            version.pre_release.emplace_back(id);
        }
    }
    return version;
}

std::strong_ordering compare(const SemVer& a, const SemVer& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // A release outranks any of its pre-releases.
    if (a.pre_release.empty() || b.pre_release.empty())
        return a.pre_release.empty() <=> b.pre_release.empty();
    for (std::size_t i = 0; i < a.pre_release.size() && i < b.pre_release.size(); ++i) {
        const auto& x = a.pre_release[i];
        const auto& y = b.pre_release[i];
        bool xn = all_digits(x);
        bool yn = all_digits(y);
        if (xn && yn) {
            // Equal-length digit strings without leading zeros compare as numbers.
            if (auto c = x.size() <=> y.size(); c != 0) return c;
            if (auto c = x.compare(y) <=> 0; c != 0) return c;
        } else if (xn != yn) {
            // A numeric identifier ranks below an alphanumeric one, so "1" < "alpha".
            return xn ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (auto c = x.compare(y) <=> 0; c != 0) {
            return c;
        }
    }
    // When one list is a prefix of the other, the longer one ranks higher: "alpha" < "alpha.1".
    return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace zelvo::core::update
