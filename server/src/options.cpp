/*
 * Builds the server's Options from the ZELVO_* environment first and the command line second, so a
 * flag given in both places overrides its variable. parse_options reads each variable through the
 * injected getenv, then walks the arguments. The value parsers write into Options only when the
 * whole value is valid. The first problem ends parsing with an error text and leaves the fields
 * already set as they are. usage holds the matching help text.
 */
#include "options.h"

#include <charconv>

namespace zelvo {

namespace {

// Uploads are held in memory while they arrive, so the limit stays modest.
constexpr std::uint32_t kMaxUploadLimitMb = 1024;

// Splits at the last colon, so a host that itself holds colons keeps them: for "h:80" the address
// is "h" and the port is 80. It refuses an empty host (colon first), an empty or non-numeric port,
// trailing characters and ports above 65535, and then leaves out untouched.
bool parse_listen(const std::string& value, Options& out) {
    auto colon = value.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    unsigned port = 0;
    const char* first = value.data() + colon + 1;
    const char* last = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(first, last, port);
    if (ec != std::errc{} || ptr != last || port > 65535) return false;
    out.listen_address = value.substr(0, colon);
    out.listen_port = static_cast<std::uint16_t>(port);
    return true;
}

// Accepts only a whole decimal string from 1 to kMaxUploadLimitMb: "16" sets 16. "0", "16MB", "
// 16" and values too large for 32 bits (from_chars reports out of range) return false and leave
// out unchanged.
bool parse_upload_limit(const std::string& value, Options& out) {
    std::uint32_t mb = 0;
    auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), mb);
    if (ec != std::errc{} || ptr != value.data() + value.size() || mb < 1 || mb > kMaxUploadLimitMb)
        return false;
    out.upload_limit_mb = mb;
    return true;
}

// Any other spelling reads as false, so ZELVO_DEV=0 or ZELVO_DEV=on turns development mode off
// rather than leaving it alone.
bool truthy(const std::string& v) { return v == "1" || v == "true" || v == "yes"; }

}  // namespace

std::string usage() {
    return "usage: zelvo-server [--listen HOST:PORT] [--data-dir DIR] [--ui-dir DIR] [--dev [--seed-demo]]\n"
           "                    [--livekit-url URL --livekit-key KEY --livekit-secret SECRET]\n"
           "                    [--upload-limit-mb N] [--no-address-limits]\n"
           "       zelvo-server support-reply PUBLIC_TOKEN MESSAGE [--data-dir DIR]\n"
           "Each flag has an environment equivalent: ZELVO_LISTEN, ZELVO_DATA_DIR, ZELVO_UI_DIR,\n"
           "ZELVO_DEV=1, ZELVO_SEED_DEMO=1, ZELVO_LIVEKIT_URL, ZELVO_LIVEKIT_KEY, ZELVO_LIVEKIT_SECRET,\n"
           "ZELVO_UPLOAD_LIMIT_MB (largest uploaded file in MiB, 1 to 1024, default 8),\n"
           "ZELVO_NO_ADDRESS_LIMITS=1 (no per-address limits on attempts and connections: load tests only).\n"
           "Without --data-dir the data lives in memory and is lost at exit.\n"
           "support-reply adds a staff answer to a support ticket (the service may keep running).\n";
}

std::string parse_options(const std::vector<std::string>& args,
                          const std::function<const char*(const char*)>& getenv, Options& out) {
    // Unset and empty variables both come back empty, and an empty value keeps the default.
    auto env = [&](const char* name) -> std::string {
        const char* v = getenv(name);
        return v ? std::string(v) : std::string();
    };
    if (auto v = env("ZELVO_LISTEN"); !v.empty() && !parse_listen(v, out))
        return "ZELVO_LISTEN must be HOST:PORT";
    if (auto v = env("ZELVO_DATA_DIR"); !v.empty()) out.data_dir = v;
    if (auto v = env("ZELVO_UI_DIR"); !v.empty()) out.ui_dir = v;
    if (auto v = env("ZELVO_DEV"); !v.empty()) out.dev = truthy(v);
    if (auto v = env("ZELVO_SEED_DEMO"); !v.empty()) out.seed_demo = truthy(v);
    // Inverted: a truthy value turns the per-address limits off.
    if (auto v = env("ZELVO_NO_ADDRESS_LIMITS"); !v.empty()) out.address_limits = !truthy(v);
    if (auto v = env("ZELVO_LIVEKIT_URL"); !v.empty()) out.livekit_url = v;
    if (auto v = env("ZELVO_LIVEKIT_KEY"); !v.empty()) out.livekit_key = v;
    if (auto v = env("ZELVO_LIVEKIT_SECRET"); !v.empty()) out.livekit_secret = v;
    if (auto v = env("ZELVO_UPLOAD_LIMIT_MB"); !v.empty() && !parse_upload_limit(v, out))
        return "ZELVO_UPLOAD_LIMIT_MB must be a whole number of MiB from 1 to 1024";

    // Runs after every variable has been applied, so each flag overwrites its variable; a repeated
    // flag keeps its last value.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--dev") {
            out.dev = true;
            continue;
        }
        if (flag == "--seed-demo") {
            out.seed_demo = true;
            continue;
        }
        if (flag == "--no-address-limits") {
            out.address_limits = false;
            continue;
        }
        // Flags with a plain string value point target at their field. --listen and
        // --upload-limit-mb leave target null and go through their parsers. Any other word is
        // reported as unknown.
        std::string* target = nullptr;
        if (flag == "--data-dir")
            target = &out.data_dir;
        else if (flag == "--ui-dir")
            target = &out.ui_dir;
        else if (flag == "--livekit-url")
            target = &out.livekit_url;
        else if (flag == "--livekit-key")
            target = &out.livekit_key;
        else if (flag == "--livekit-secret")
            target = &out.livekit_secret;
        else if (flag != "--listen" && flag != "--upload-limit-mb")
            return "unknown flag: " + flag;
        // The value is simply the next argument, whatever it looks like, so "--data-dir --dev"
        // takes "--dev" as the directory.
        if (i + 1 >= args.size()) return flag + " needs a value";
        const std::string& value = args[++i];
        if (target)
            *target = value;
        else if (flag == "--upload-limit-mb" ? !parse_upload_limit(value, out) : !parse_listen(value, out))
            return flag == "--listen" ? "--listen must be HOST:PORT"
                                      : "--upload-limit-mb must be a whole number from 1 to 1024";
    }
    return {};
}

}  // namespace zelvo
