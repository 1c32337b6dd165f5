// The release manifest as the update check reads it: any body the update host (or
// anything between it and the client) sends. A body is either refused with a text or
// gives a manifest whose descriptor reaches the page as ASCII JSON.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/bridge/protocol.h"
#include "core/update/manifest.h"
#include "core/update/semver.h"

using namespace zelvo::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    static const auto keys = update::platform_keys("linux-x86_64", "appimage");
    static const auto running = update::parse_semver("0.2.14");

    auto manifest = update::parse_manifest(body, keys);
    if (!manifest) {
        if (manifest.error().empty()) std::abort();
        // Failure texts reach the page too.
        auto answer = bridge::error_answer(manifest.error());
        for (unsigned char c : answer)
            if (c >= 0x80) std::abort();
        return 0;
    }
    const auto& m = manifest.value();
    if (m.entry.url.empty() && m.entry.signature.empty() && m.version.empty()) std::abort();
    // What the check answers the page: the descriptor with the manifest as received.
    nlohmann::ordered_json descriptor{{"rid", 1},
                                      {"currentVersion", "0.2.14"},
                                      {"version", m.version},
                                      {"date", m.pub_date ? nlohmann::ordered_json(*m.pub_date) : nullptr},
                                      {"body", m.notes ? nlohmann::ordered_json(*m.notes) : nullptr},
                                      {"rawJson", m.raw},
                                      {"newer", update::compare(*running, m.semver) < 0}};
    auto answer = bridge::ok_answer(descriptor);
    for (unsigned char c : answer)
        if (c >= 0x80) std::abort();
    // The version read back must compare consistently with itself and with its own text.
    if (update::compare(m.semver, m.semver) != 0) std::abort();
    auto again = update::parse_semver(m.version);
    if (!again || update::compare(*again, m.semver) != 0) std::abort();
    return 0;
}
