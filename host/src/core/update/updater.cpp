#include "core/update/updater.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <utility>

#include "core/update/minisign.h"

namespace zelvo::core::update {

using json = nlohmann::ordered_json;

namespace {

bool success(int status) { return status >= 200 && status <= 299; }

json text_or_null(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

/// A folder only this user can enter, under an unguessable name, removed with its
/// contents when the object goes.
class PrivateFolder {
public:
    static Result<PrivateFolder> create(std::filesystem::path base) {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (base.empty()) base = fs::temp_directory_path(ec);
        if (ec) return Error{"the update could not be saved: " + ec.message()};
        std::random_device random;
        for (int attempt = 0; attempt < 8; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "zelvo-update-%08x%08x", random(), random());
            fs::path folder = base / name;
            // Creation fails when the name exists, so nobody can have prepared it.
            if (!fs::create_directory(folder, ec)) {
                if (ec) return Error{"the update could not be saved: " + ec.message()};
                continue;
            }
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
            return PrivateFolder(std::move(folder));
        }
        return Error{"the update could not be saved: no free folder name"};
    }

    PrivateFolder(PrivateFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    PrivateFolder& operator=(PrivateFolder&&) = delete;
    ~PrivateFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    explicit PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

}  // namespace

json to_json(const UpdateDescriptor& d) {
    return json{{"rid", d.rid},
                {"currentVersion", d.current_version},
                {"version", d.version},
                {"date", text_or_null(d.date)},
                {"body", text_or_null(d.body)},
                {"rawJson", d.raw_json}};
}

Updater::Updater(UpdateSettings settings, ports::HttpClient& http, ports::Installer& installer)
    : settings_(std::move(settings)), http_(http), installer_(installer) {}

Result<std::optional<UpdateDescriptor>> Updater::check(const CheckOptions& options) {
    if (!is_https(settings_.endpoint))
        return Error{"the update endpoint must use HTTPS: " + settings_.endpoint};
    auto current = parse_semver(settings_.current_version);
    if (!current) return Error{"the running version is not a semantic version: " + settings_.current_version};

    ports::HttpRequest request{settings_.endpoint, options.headers, options.timeout};
    request.headers.emplace_back("Accept", "application/json");
    std::string body;
    int status = 0;
    bool too_large = false;
    auto answer = http_.get(
        request,
        [&](const ports::HttpResponseHead& head) {
            status = head.status;
            if (head.content_length && *head.content_length > kMaxManifestBytes) too_large = true;
            return success(head.status) && head.status != 204 && !too_large;
        },
        [&](std::span<const std::uint8_t> chunk) {
            if (body.size() + chunk.size() > kMaxManifestBytes) {
                too_large = true;
                return false;
            }
            body.append(chunk.begin(), chunk.end());
            return true;
        });
    if (!answer || too_large) return Error{std::string(kInvalidReleaseJson)};
    if (status == 204) return std::optional<UpdateDescriptor>{};
    if (!success(status)) return Error{std::string(kInvalidReleaseJson)};

    auto manifest = parse_manifest(body, settings_.platform_keys);
    if (!manifest) return Error{manifest.error()};
    if (compare(manifest.value().semver, *current) != std::strong_ordering::greater)
        return std::optional<UpdateDescriptor>{};

    auto& m = manifest.value();
    std::lock_guard lock(mutex_);
    std::uint64_t rid = next_rid_++;
    pending_[rid] = Pending{m.version, m.entry};
    // Every check that finds a release leaves one; keep only the latest few.
    while (pending_.size() > kMaxPendingUpdates) pending_.erase(pending_.begin());
    return std::optional<UpdateDescriptor>{
        UpdateDescriptor{rid, settings_.current_version, m.version, m.pub_date, m.notes, std::move(m.raw)}};
}

Status Updater::download(const PlatformEntry& entry, const DownloadEventSink& events,
                         const std::filesystem::path& file) {
    if (!is_https(entry.url)) return Error{"the update download must use HTTPS: " + entry.url};
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return Error{"the update could not be saved"};
    const std::uint64_t limit = settings_.max_download_bytes;
    const Error too_large{"the update is larger than the limit of " + std::to_string(limit) + " bytes"};
    ports::HttpRequest request{entry.url, {{"Accept", "application/octet-stream"}}, {}};
    std::optional<Error> stopped;
    std::uint64_t received = 0;
    int status = 0;
    auto answer = http_.get(
        request,
        [&](const ports::HttpResponseHead& head) {
            status = head.status;
            if (!success(status)) return false;
            // The announced length is only a claim: it sizes nothing.
            if (head.content_length && *head.content_length > limit) {
                stopped = too_large;
                return false;
            }
            events(json{
                {"event", "Started"},
                {"data", {{"contentLength", head.content_length ? json(*head.content_length) : json()}}}});
            return true;
        },
        [&](std::span<const std::uint8_t> chunk) {
            received += chunk.size();
            if (received > limit) {
                stopped = too_large;
                return false;
            }
            out.write(reinterpret_cast<const char*>(chunk.data()),
                      static_cast<std::streamsize>(chunk.size()));
            if (!out) {
                stopped = Error{"the update could not be saved"};
                return false;
            }
            events(json{{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
            return true;
        });
    if (!answer) return Error{answer.error()};
    if (!success(status)) return Error{"Download request failed with status: " + std::to_string(status)};
    if (stopped) return *stopped;
    out.close();
    if (!out) return Error{"the update could not be saved"};
    events(json{{"event", "Finished"}});
    return ok_status();
}

Status Updater::download_and_install(std::uint64_t rid, const DownloadEventSink& events) {
    Pending pending;
    {
        std::lock_guard lock(mutex_);
        auto it = pending_.find(rid);
        if (it == pending_.end()) return Error{"no pending update with id " + std::to_string(rid)};
        pending = std::move(it->second);
        pending_.erase(it);
    }
    // Parse key and signature first: a broken key fails before anything is downloaded.
    if (settings_.public_key.empty())
        return Error{"this build has no update public key; updates cannot be verified"};
    auto key = parse_public_key(settings_.public_key);
    if (!key) return Error{key.error()};
    auto signature = parse_signature(pending.entry.signature);

    auto folder = PrivateFolder::create(settings_.download_folder);
    if (!folder) return Error{folder.error()};
    const auto file = folder.value().path() / "zelvo-client-update";
    if (auto downloaded = download(pending.entry, events, file); !downloaded) return downloaded;
    if (!signature) return Error{signature.error()};
    if (auto verified = verify_file(key.value(), signature.value(), file); !verified) return verified;
    return installer_.install(file, pending.version);
}

std::size_t Updater::pending_count() {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

}  // namespace zelvo::core::update
