// zelvo-server: the development service the client talks to.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "handlers/client_handlers.h"
#include "http/router.h"
#include "http/static_files.h"
#include "net/log.h"
#include "net/server.h"
#include "options.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(zelvo::usage().c_str(), stdout);
            return 0;
        }
    zelvo::Options options;
    if (auto error = zelvo::parse_options(args, std::getenv, options); !error.empty()) {
        std::fprintf(stderr, "zelvo-server: %s\n%s", error.c_str(), zelvo::usage().c_str());
        return 2;
    }

    try {
        if (!options.data_dir.empty()) std::filesystem::create_directories(options.data_dir);
        zelvo::http::Router router;
        zelvo::handlers::add_client_routes(router);
        zelvo::http::StaticFiles files(options.ui_dir);

        zelvo::net::Server server({options.listen_address, options.listen_port}, router, files);
        server.start();
        zelvo::log_event("listening", {{"address", options.listen_address},
                                       {"port", std::to_string(server.port())},
                                       {"dev", options.dev ? "true" : "false"}});
        server.run(true);
        zelvo::log_event("stopped");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelvo-server: %s\n", e.what());
        return 1;
    }
    return 0;
}
