#pragma once
// The update facility: checks the release manifest, downloads the chosen installer with
// progress events, verifies its minisign signature and hands it to the installer.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/http_client.h"
#include "core/ports/installer.h"
#include "core/result.h"
#include "core/update/manifest.h"
#include "core/update/status.h"

namespace zelvo::core::update {

/// Build-time update settings plus what the back-end knows about the running copy.
struct UpdateSettings {
    /// HTTPS address of the manifest.
    std::string endpoint;
    /// Base64 text of the release key's two-line minisign public-key file.
    std::string public_key;
    /// The running version.
    std::string current_version;
    /// Manifest platform keys, most specific first (see platform_keys()).
    std::vector<std::string> platform_keys;
};

/// Optional extras of one check; the interface passes none.
struct CheckOptions {
    ports::Headers headers;
    std::chrono::milliseconds timeout{0};
};

/// What a successful check hands to the page.
struct UpdateDescriptor {
    std::uint64_t rid = 0;
    std::string current_version;
    std::string version;
    std::optional<std::string> date;
    std::optional<std::string> body;
    nlohmann::ordered_json raw_json;
};

/// The page's form: {rid, currentVersion, version, date, body, rawJson}.
nlohmann::ordered_json to_json(const UpdateDescriptor& descriptor);

/// Download events: {"event":"Started","data":{"contentLength":N|null}},
/// {"event":"Progress","data":{"chunkLength":N}}, {"event":"Finished"}.
using DownloadEventSink = std::function<void(const nlohmann::ordered_json&)>;

/// Thread-safe: checks and downloads may run on different workers at once.
class Updater {
public:
    Updater(UpdateSettings settings, ports::HttpClient& http, ports::Installer& installer);

    /// Asks the endpoint for a newer release; nullopt when the running copy is current.
    Result<std::optional<UpdateDescriptor>> check(const CheckOptions& options = {});

    /// Downloads the release found by the check that answered `rid`, reports its progress
    /// to `events`, verifies it and installs it. Nothing is installed when any step fails.
    Status download_and_install(std::uint64_t rid, const DownloadEventSink& events);

private:
    struct Pending {
        std::string version;
        PlatformEntry entry;
    };

    Result<std::vector<std::uint8_t>> download(const PlatformEntry& entry, const DownloadEventSink& events);

    UpdateSettings settings_;
    ports::HttpClient& http_;
    ports::Installer& installer_;
    std::mutex mutex_;
    std::uint64_t next_rid_ = 1;
    std::map<std::uint64_t, Pending> pending_;
};

}  // namespace zelvo::core::update
