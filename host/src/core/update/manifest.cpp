/*
 * Parses the release manifest JSON without exceptions into a Manifest: a version that must be
 * semver, optional notes and publication date, and one platform entry. The entry comes from the
 * first matching key inside `platforms`, or from top-level url and signature when `platforms` is
 * absent. Every structural problem gives the same kInvalidReleaseJson error; only a manifest
 * lacking all keys gets its own message.
 */
#include "core/update/manifest.h"

namespace zelvo::core::update {
namespace {

using json = nlohmann::ordered_json;

std::optional<PlatformEntry> entry_of(const json& object) {
    if (!object.is_object()) return std::nullopt;
    auto url = object.find("url");
    auto signature = object.find("signature");
    // Both url and signature must be text; no other member of the entry is read.
    if (url == object.end() || signature == object.end() || !url->is_string() || !signature->is_string())
        return std::nullopt;
    return PlatformEntry{url->get<std::string>(), signature->get<std::string>()};
}

/// An optional text member: absent and null both mean none; anything else but text is malformed.
bool optional_text(const json& object, const char* name, std::optional<std::string>& out) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

std::string missing_platform_message(const std::vector<std::string>& keys) {
    std::string names;
    for (const auto& key : keys) {
        // Example: keys {"a-b", "a"} give "`a-b` or `a`" inside the message.
        if (!names.empty()) names += " or ";
        names += "`" + key + "`";
    }
    return "the platform " + names + " was not found in the response `platforms` object";
}

}  // namespace

bool is_https(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i]) return false;
    }
    return true;
}

std::vector<std::string> platform_keys(std::string_view platform, std::string_view installer_kind) {
    std::vector<std::string> keys;
    // Example: platform "p" with kind "k" gives {"p-k", "p"}, tried in that order.
    if (!installer_kind.empty()) keys.push_back(std::string(platform) + "-" + std::string(installer_kind));
    keys.emplace_back(platform);
    return keys;
}

Result<Manifest> parse_manifest(std::string_view body, const std::vector<std::string>& keys) {
    Error invalid{std::string(kInvalidReleaseJson)};
    // With exceptions off, a parse failure yields nlohmann's discarded value, which is not an
    // object and so is rejected on the next line.
    json raw = json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (!raw.is_object()) return invalid;

    Manifest manifest;
    auto version = raw.find("version");
    if (version == raw.end() || !version->is_string()) return invalid;
    manifest.version = version->get<std::string>();
    auto semver = parse_semver(manifest.version);
    if (!semver) return invalid;
    manifest.semver = *semver;
    if (!optional_text(raw, "notes", manifest.notes) || !optional_text(raw, "pub_date", manifest.pub_date))
        return invalid;

    auto platforms = raw.find("platforms");
    if (platforms != raw.end()) {
        if (!platforms->is_object()) return invalid;
        const PlatformEntry* found = nullptr;
        std::optional<PlatformEntry> entry;
        for (const auto& key : keys) {
            auto it = platforms->find(key);
            if (it == platforms->end()) continue;
            entry = entry_of(*it);
            // A key that is present but holds a malformed entry ends the search as invalid instead
            // of falling back to the next key.
            if (!entry) return invalid;
            found = &*entry;
            break;
        }
        if (!found) return Error{missing_platform_message(keys)};
        manifest.entry = *found;
    } else {
        // Single-platform form: the entry's members sit at the top level.
        auto entry = entry_of(raw);
        if (!entry) return invalid;
        manifest.entry = *entry;
    }
    // raw keeps the whole parsed document, including members not read into the other fields.
    manifest.raw = std::move(raw);
    return manifest;
}

}  // namespace zelvo::core::update
