/*
 * Tests run_host's start-up against a configurable fake platform: main window, permission handler,
 * icon check, tray, then the event loop, whose code run_host returns. Any failure stops before the
 * event loop, passes a fatal text to the callback and ends with code 1. The second half checks the
 * web policy: which navigations the main frame may make and which origin is granted permissions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ports/host_platform.h"
#include "core/startup.h"
#include "core/web_policy.h"

using namespace zelvo::core;

namespace {

// Each step records its name and arguments in steps; the flags make the window or tray step fail,
// take the icon away or set the loop's exit code.
class FakePlatform : public zelvo::ports::HostPlatform {
public:
    Status create_main_window(const WindowConfig& config) override {
        steps.push_back("window " + std::string(config.label));
        return step(fail_window);
    }
    Status install_permission_handler() override {
        steps.push_back("permissions");
        return ok_status();
    }
    bool has_app_icon() const override { return icon; }
    Status create_tray(std::string_view id, std::string_view tooltip,
                       std::span<const TrayMenuItem> menu) override {
        steps.push_back("tray " + std::string(id) + " " + std::string(tooltip) + " " +
                        std::to_string(menu.size()));
        return step(fail_tray);
    }
    Result<int> run_event_loop() override {
        steps.push_back("run");
        return exit_code;
    }

    std::vector<std::string> steps;
    bool icon = true;
    bool fail_window = false;
    bool fail_tray = false;
    int exit_code = 0;

private:
    // A failure carries the text "no display", which start-up reports inside its own fatal
    // message.
    static Status step(bool fail) { return fail ? Status(Error{"no display"}) : ok_status(); }
};

struct Outcome {
    int code;
    std::vector<std::string> steps;
    std::string fatal;
};

// Takes the platform by value, so every call starts from the given flags and returns the steps
// that call recorded.
Outcome start(FakePlatform platform) {
    std::string fatal;
    int code = run_host(platform, [&](std::string_view text) { fatal = text; });
    return {code, platform.steps, fatal};
}

}  // namespace

TEST(Startup, WindowThenPermissionsThenTrayThenTheEventLoop) {
    FakePlatform platform;
    platform.exit_code = 0;
    auto out = start(platform);
    // The tray step records its id, its tooltip and a menu of 8 items.
    EXPECT_EQ(out.steps,
              (std::vector<std::string>{"window main", "permissions", "tray zelvo-main Зельво 8", "run"}));
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(out.fatal, "");
}

// A missing icon stops start-up right after the permission handler, so the icon check sits between
// permissions and the tray.
TEST(Startup, FailuresEndWithTheirFatalTextBeforeTheEventLoop) {
    FakePlatform no_icon;
    no_icon.icon = false;
    auto out = start(no_icon);
    EXPECT_EQ(out.fatal, "window icon is configured");
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(out.steps.back(), "permissions");

    FakePlatform no_tray;
    no_tray.fail_tray = true;
    out = start(no_tray);
    EXPECT_EQ(out.fatal, "error while running Zelvo client: no display");
    EXPECT_NE(out.steps.back(), "run");

    FakePlatform no_window;
    no_window.fail_window = true;
    out = start(no_window);
    EXPECT_EQ(out.fatal, "error while running Zelvo client: no display");
    // A failing main window stops at the first step; the permission handler never runs.
    EXPECT_EQ(out.steps.size(), 1u);
}

// In the main frame only the application's own scheme and origin load; http, https and mailto go
// to the system instead; another origin of the application's scheme, file, javascript and data are
// refused. A sub-frame on another origin is allowed.
TEST(WebPolicy, TheMainFrameStaysOnTheApplicationsOrigin) {
    struct Case {
        const char* scheme;
        const char* origin;
        bool main_frame;
        NavigationAction action;
    };
    for (const Case& c : {
             Case{"zelvo", "zelvo://localhost", true, NavigationAction::Allow},
             Case{"https", "https://example.org", true, NavigationAction::OpenExternally},
             Case{"http", "http://127.0.0.1:8787", true, NavigationAction::OpenExternally},
             Case{"mailto", "", true, NavigationAction::OpenExternally},
             Case{"zelvo", "zelvo://other", true, NavigationAction::Refuse},
             Case{"file", "file://", true, NavigationAction::Refuse},
             Case{"javascript", "", true, NavigationAction::Refuse},
             Case{"data", "", true, NavigationAction::Refuse},
             Case{"https", "https://www.youtube.com", false, NavigationAction::Allow},
         }) {
        EXPECT_EQ(decide_navigation(c.scheme, c.origin, c.main_frame), c.action)
            << c.scheme << " " << c.origin;
    }
    // Permissions go only to the exact application origin: adding a port, an opaque "null" origin
    // or an empty one is refused.
    EXPECT_TRUE(grants_permissions("zelvo://localhost"));
    for (auto other : {"https://example.org", "zelvo://localhost:1", "null", ""})
        EXPECT_FALSE(grants_permissions(other));
}
