/*
 * check validates the endpoint and the running version, then fetches the manifest. When the
 * manifest names a newer version, check stores the matching platform entry under a fresh rid in
 * pending_. download_and_install later looks that rid up, downloads the file with progress events,
 * verifies its minisign signature with the built-in key and passes it to the installer. mutex_
 * guards only next_rid_ and pending_, so HTTP and verification run unlocked.
 */
#include "core/update/updater.h"

#include "core/update/minisign.h"

namespace zelvo::core::update {

using json = nlohmann::ordered_json;

namespace {

// Any 2xx status counts; callers set 204 apart themselves.
bool success(int status) { return status >= 200 && status <= 299; }

json text_or_null(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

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
    auto answer = http_.get(
        request,
        [&](const ports::HttpResponseHead& head) {
            status = head.status;
            // Returning false skips the body for non-2xx replies and for 204, which check treats
            // as no update.
            return success(head.status) && head.status != 204;
        },
        [&](std::span<const std::uint8_t> chunk) {
            body.append(chunk.begin(), chunk.end());
            return true;
        });
    if (!answer) return Error{std::string(kInvalidReleaseJson)};
    if (status == 204) return std::optional<UpdateDescriptor>{};
    if (!success(status)) return Error{std::string(kInvalidReleaseJson)};

    auto manifest = parse_manifest(body, settings_.platform_keys);
    if (!manifest) return Error{manifest.error()};
    // An equal or lower manifest version counts as no update: running 1.2.0 against manifest 1.2.0
    // or 1.2.0-rc.1 yields nullopt.
    if (compare(manifest.value().semver, *current) != std::strong_ordering::greater)
        return std::optional<UpdateDescriptor>{};

    auto& m = manifest.value();
    std::lock_guard lock(mutex_);
    // Ids start at 1 and only grow, so one Updater never reuses a rid.
    std::uint64_t rid = next_rid_++;
    pending_[rid] = Pending{m.version, m.entry};
    return std::optional<UpdateDescriptor>{
        UpdateDescriptor{rid, settings_.current_version, m.version, m.pub_date, m.notes, std::move(m.raw)}};
}

Result<std::vector<std::uint8_t>> Updater::download(const PlatformEntry& entry,
                                                    const DownloadEventSink& events) {
    if (!is_https(entry.url)) return Error{"the update download must use HTTPS: " + entry.url};
    ports::HttpRequest request{entry.url, {{"Accept", "application/octet-stream"}}, {}};
    std::vector<std::uint8_t> file;
    int status = 0;
    auto answer = http_.get(
        request,
        [&](const ports::HttpResponseHead& head) {
            status = head.status;
            if (!success(status)) return false;
            // Memory is reserved when the server states a length; otherwise the Started event
            // carries null.
            if (head.content_length) file.reserve(*head.content_length);
            events(json{
                {"event", "Started"},
                {"data", {{"contentLength", head.content_length ? json(*head.content_length) : json()}}}});
            return true;
        },
        [&](std::span<const std::uint8_t> chunk) {
            file.insert(file.end(), chunk.begin(), chunk.end());
            events(json{{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
            return true;
        });
    // Transport failures keep the client's own message, unlike check, which reports a fixed
    // manifest error.
    if (!answer) return Error{answer.error()};
    if (!success(status)) return Error{"Download request failed with status: " + std::to_string(status)};
    events(json{{"event", "Finished"}});
    return file;
}

Status Updater::download_and_install(std::uint64_t rid, const DownloadEventSink& events) {
    Pending pending;
    {
        std::lock_guard lock(mutex_);
        auto it = pending_.find(rid);
        if (it == pending_.end()) return Error{"no pending update with id " + std::to_string(rid)};
        pending = it->second;
    }
    // Parse key and signature first: a broken key fails before anything is downloaded.
    if (settings_.public_key.empty())
        return Error{"this build has no update public key; updates cannot be verified"};
    auto key = parse_public_key(settings_.public_key);
    if (!key) return Error{key.error()};
    auto signature = parse_signature(pending.entry.signature);

    auto file = download(pending.entry, events);
    if (!file) return Error{file.error()};
    if (!signature) return Error{signature.error()};
    // verify checks the key id, the file signature and the trusted comment's global signature; any
    // failure returns before the installer sees the bytes.
    if (auto verified = verify(key.value(), signature.value(), file.value()); !verified) return verified;

    if (auto installed = installer_.install(file.value(), pending.version); !installed) return installed;
    std::lock_guard lock(mutex_);
    // The rid is dropped only after a successful install, so a failed attempt can be retried with
    // the same rid.
    pending_.erase(rid);
    return ok_status();
}

}  // namespace zelvo::core::update
