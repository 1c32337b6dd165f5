// zelvo-server: the development service the client talks to.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app.h"
#include "auth/crypto.h"
#include "http/static_files.h"
#include "log.h"
#include "net/server.h"
#include "options.h"
#include "seed.h"
#include "store/clock.h"
#include "work/worker_pool.h"

namespace {

/// `support-reply TOKEN MESSAGE [flags]`: a staff answer written straight into the store.
int support_reply(const std::vector<std::string>& args) {
    // args[0] is "support-reply", args[1] the public token and args[2] the message; with fewer
    // than three, usage goes to stderr and the exit code is 2.
    if (args.size() < 3) {
        std::fputs(zelvo::usage().c_str(), stderr);
        return 2;
    }
    zelvo::Options options;
    // Flags start after the message, at index 3, and are parsed like the server's, with the
    // environment read through std::getenv.
    std::vector<std::string> flags(args.begin() + 3, args.end());
    if (auto error = zelvo::parse_options(flags, std::getenv, options); !error.empty()) {
        std::fprintf(stderr, "zelvo-server: %s\n", error.c_str());
        return 2;
    }
    // An empty data directory means an in-memory store (the "listening" log calls it "memory"),
    // which a one-off command could not write into.
    if (options.data_dir.empty()) {
        std::fputs("zelvo-server: support-reply needs --data-dir (or ZELVO_DATA_DIR)\n", stderr);
        return 2;
    }
    zelvo::store::Store store(zelvo::database_path(options.data_dir));
    // A false return is reported as an unknown token; exit code 1 keeps it apart from usage
    // errors, which give 2.
    if (!store.add_ticket_message(args[1], "staff", args[2], zelvo::store::system_now_ms())) {
        std::fputs("zelvo-server: no ticket with that public token\n", stderr);
        return 1;
    }
    std::puts("reply added");
    return 0;
}

int serve(const zelvo::Options& options) {
    // Nothing is created for an empty data_dir, since the store then lives in memory.
    if (!options.data_dir.empty()) std::filesystem::create_directories(options.data_dir);
    zelvo::handlers::Config config;
    config.dev = options.dev;
    config.data_dir = options.data_dir;
    config.livekit_url = options.livekit_url;
    config.livekit_key = options.livekit_key;
    config.livekit_secret = options.livekit_secret;
    // Megabytes to bytes by a 20-bit shift done in 64 bits, so large limits cannot overflow: 25
    // becomes 26214400.
    config.upload_limit = std::int64_t{options.upload_limit_mb} << 20;
    config.address_limits = options.address_limits;
    config.hash_workers = zelvo::work::WorkerPool::machine_size();
    // Every connection is a descriptor: take all the system allows.
    auto descriptors = zelvo::net::raise_descriptor_limit();
    zelvo::App app(zelvo::database_path(options.data_dir), config);
    // Demo accounts are seeded only together with --dev; otherwise the skip is logged and serving
    // goes on.
    if (options.seed_demo) {
        if (!options.dev)
            zelvo::log_event("seed_skipped", {{"reason", "--seed-demo needs --dev"}});
        else if (zelvo::seed_demo(app.store(), config.password_cost, zelvo::store::system_now_ms()))
            zelvo::log_event("demo_seeded", {{"accounts", "anna@demo.zelvo, boris@demo.zelvo"}});
    }
    // Declared after the app and before the server, so it is destroyed after the server that holds
    // a reference to it.
    zelvo::http::StaticFiles files(options.ui_dir);
    // Both callbacks capture the app by reference; the app outlives the server because locals are
    // destroyed in reverse order.
    zelvo::net::Realtime realtime{&app.hub(),
                                  [&app](const std::string& token) { return app.realtime_user(token); },
                                  [&app] { app.sweep(); }};
    zelvo::net::ServerConfig net_config{options.listen_address, options.listen_port,
                                        static_cast<std::uint64_t>(config.upload_limit), app.http_policy()};
    // Turning address limits off clears both the application's limits and the server's per-address
    // connection cap.
    if (!options.address_limits) net_config.max_connections_per_address = 0;
    zelvo::net::Server server(net_config, app.router(), files, realtime);
    // Started before the log line, so that line reports the port the server gives back.
    server.start();
    zelvo::log_event("listening", {{"address", options.listen_address},
                                   {"port", std::to_string(server.port())},
                                   {"dev", options.dev ? "true" : "false"},
                                   {"data", options.data_dir.empty() ? "memory" : options.data_dir},
                                   {"descriptors", std::to_string(descriptors)},
                                   {"address_limits", options.address_limits ? "on" : "off"}});
    // The service runs inside this call; everything after it is shutdown.
    server.run(true);
    // Hashing still under way would answer into a loop that is gone.
    app.stop_workers();
    zelvo::log_event("stopped");
    return 0;
}

}  // namespace

// --help or -h anywhere in the arguments wins before crypto is set up or any option is parsed.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(zelvo::usage().c_str(), stdout);
            return 0;
        }
    // Any exception from setup, parsing or serving becomes one message on stderr and exit code 1.
    try {
        zelvo::auth::init_crypto();
        // The subcommand is recognised only as the first argument, after crypto is set up.
        if (!args.empty() && args[0] == "support-reply") return support_reply(args);
        zelvo::Options options;
        if (auto error = zelvo::parse_options(args, std::getenv, options); !error.empty()) {
            std::fprintf(stderr, "zelvo-server: %s\n%s", error.c_str(), zelvo::usage().c_str());
            return 2;
        }
        return serve(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelvo-server: %s\n", e.what());
        return 1;
    }
}
