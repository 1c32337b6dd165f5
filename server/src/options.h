#pragma once
// Command-line flags of zelvo-server, each with a ZELVO_* environment equivalent.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zelvo {

struct Options {
    std::string listen_address = "127.0.0.1";
    std::uint16_t listen_port = 8787;
    std::string data_dir;    ///< SQLite file lives here; created on first start
    std::string ui_dir;      ///< built interface served to browsers; empty: none
    bool dev = false;        ///< answers carry the development codes
    bool seed_demo = false;  ///< with `dev`: create the demo accounts once
    std::string livekit_url;
    std::string livekit_key;
    std::string livekit_secret;
    std::uint32_t upload_limit_mb = 8;  ///< largest uploaded file, in MiB
    /// Per-address limits (sign-in attempts, connections); off only for load tests that
    /// sign up and connect many users from one machine.
    bool address_limits = true;
};

/// Parses `args` (without the program name) over the environment read by `getenv`.
/// Flags win over the environment. Returns an error text, empty on success.
std::string parse_options(const std::vector<std::string>& args,
                          const std::function<const char*(const char*)>& getenv, Options& out);

/// The usage text printed for --help and after an error.
std::string usage();

}  // namespace zelvo
