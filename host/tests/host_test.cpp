// The composition every back-end runs: one bridge carrying every command, the window
// lifecycle and the tray talking to the page through it.

#include "core/host.h"

#include <gtest/gtest.h>

#include "core/bridge/protocol.h"
#include "fakes.h"

namespace zelvo::core {
namespace {

using json = nlohmann::ordered_json;
using test::Journal;

// Records each start-up step in the shared journal and always reports success; it claims an icon
// so start-up does not stop at the icon check, and the event loop returns 7 so a test can see that
// run hands back the loop's own code.
class FakeHostPlatform final : public ports::HostPlatform {
public:
    explicit FakeHostPlatform(Journal& journal) : journal_(journal) {}
    Status create_main_window(const WindowConfig&) override { return note("window"); }
    Status install_permission_handler() override { return note("permissions"); }
    bool has_app_icon() const override { return true; }
    Status create_tray(std::string_view, std::string_view, std::span<const TrayMenuItem>) override {
        return note("tray");
    }
    Result<int> run_event_loop() override {
        journal_.push_back("run");
        return 7;
    }

private:
    Status note(const char* step) {
        journal_.push_back(step);
        return ok_status();
    }
    Journal& journal_;
};

// Three processes: "Editor" from its executable path gives "editor", the one without a path falls
// back to its reported "Game.EXE", and the third gives "editor" again from its path rather than
// "x", so it is listed once.
class FakeProcesses final : public ports::ProcessSnapshot {
public:
    std::vector<ports::ProcessInfo> take() override {
        return {{"/usr/bin/Editor", "editor"}, {std::nullopt, "Game.EXE"}, {"/opt/x/editor", "x"}};
    }
};

/// A desktop that refuses to list anything.
class NoMonitors final : public ports::Monitors {
public:
    std::optional<std::vector<ports::MonitorInfo>> list() override { return std::nullopt; }
    std::optional<ports::RgbaPicture> capture(std::size_t) override { return std::nullopt; }
};

// Every window query answers nothing, so capture has no windows to offer.
class NoWindows final : public ports::Windows {
public:
    std::uint32_t own_process_id() override { return 1; }
    std::optional<std::vector<ports::WindowHandle>> list() override { return std::nullopt; }
    std::optional<bool> minimized(ports::WindowHandle) override { return std::nullopt; }
    std::optional<std::string> title(ports::WindowHandle) override { return std::nullopt; }
    std::optional<std::uint32_t> process_id(ports::WindowHandle) override { return std::nullopt; }
    std::optional<ports::WindowSize> size(ports::WindowHandle) override { return std::nullopt; }
    std::optional<std::string> app_name(ports::WindowHandle) override { return std::nullopt; }
    std::optional<ports::RgbaPicture> capture(ports::WindowHandle) override { return std::nullopt; }
};

// No title exists and setting one always fails.
class NoTitles final : public ports::WindowTitles {
public:
    bool exists(std::uint32_t) override { return false; }
    std::u16string title(std::uint32_t) override { return {}; }
    bool set_title(std::uint32_t, std::u16string_view, std::chrono::milliseconds) override { return false; }
};

// Keeps the reply callback instead of answering, so a test can answer later itself and watch what
// reaches the page.
class RecordingUpdates final : public update::UpdateOperations {
public:
    Reply reply;
    void check(const json&, Reply r) override { reply = std::move(r); }
    void download_and_install(const json&, Events, Reply r) override { reply = std::move(r); }
};

// Fields are initialised in declaration order, so every fake is built before host_, which is
// declared last and takes references to them.
class HostComposition : public ::testing::Test {
protected:
    // Wraps the command in the bridge's request shape, sends it from the application's origin and
    // parses the reply text back into JSON.
    json invoke(const std::string& command, const json& args = json::object()) {
        return json::parse(
            host_.handle_request(bridge::kAppOrigin, json{{"invoke", command}, {"args", args}}.dump()));
    }

    Journal journal_;
    FakeHostPlatform platform_{journal_};
    test::FakeShell shell_{journal_};
    test::FakeWebView view_;
    FakeProcesses processes_;
    NoMonitors monitors_;
    NoWindows windows_;
    NoTitles titles_;
    RecordingUpdates updates_;
    Host host_{{platform_, shell_, view_, processes_,
                capture::CapturePlatform{monitors_, windows_, titles_, capture::RestoreScheduler{}},
                updates_}};
};

TEST_F(HostComposition, EveryCommandOfThePageIsServed) {
    EXPECT_EQ(invoke("list_running_processes"), (json{{"ok", {"editor", "game.exe"}}}));
    // With no monitors and no windows listed, the source list is an empty array rather than an
    // error.
    EXPECT_EQ(invoke("list_capture_sources"), (json{{"ok", json::array()}}));
    // With no window titles to find, marking and unmarking both answer false rather than an error.
    EXPECT_EQ(invoke("mark_capture_window", {{"id", 5}}), (json{{"ok", false}}));
    EXPECT_EQ(invoke("unmark_capture_window", {{"id", 5}}), (json{{"ok", false}}));
    // Without the id argument the command answers with an error object.
    EXPECT_TRUE(invoke("mark_capture_window").contains("error"));
    EXPECT_TRUE(invoke("open_file").contains("error"));

    // The update operations answer later through the page's channel.
    EXPECT_EQ(invoke("update_check", {{"reply", {{"__channel", 3}}}}), (json{{"ok", nullptr}}));
    // The command answered null at once; the stored reply is called here to stand for the update
    // outcome arriving later.
    ASSERT_TRUE(updates_.reply);
    updates_.reply(json(nullptr));
    ASSERT_EQ(view_.scripts.size(), 1u);
    // The reply reaches the page as a script carrying the page's channel 3 and the wrapped
    // outcome.
    EXPECT_NE(view_.scripts[0].find(R"({"channel":3,"message":{"ok":null}})"), std::string::npos);
    // The download command also answers null at once; its progress events and outcome go to
    // channels 4 and 5.
    EXPECT_EQ(invoke("update_download_and_install",
                     {{"rid", 1}, {"onEvent", {{"__channel", 4}}}, {"reply", {{"__channel", 5}}}}),
              (json{{"ok", nullptr}}));
}

TEST_F(HostComposition, WindowAndTrayReachThePageAndTheShell) {
    // The page subscribes to the window-closing event through the bridge, so the close request
    // below has a listener to tell.
    host_.handle_request(bridge::kAppOrigin, R"({"listen":"zelvo://window-closing","id":1,"doc":"d"})");
    EXPECT_EQ(host_.lifecycle().on_close_request(), CloseDecision::Ignore);
    ASSERT_EQ(view_.scripts.size(), 1u);
    EXPECT_NE(view_.scripts[0].find("zelvo://window-closing"), std::string::npos);

    // The tray's quit asks the shell to exit with code 0 and leaves the lifecycle marked as
    // quitting.
    host_.tray().on_menu("quit");
    EXPECT_EQ(journal_.back(), "request_exit 0");
    EXPECT_TRUE(host_.lifecycle().quitting());
}

TEST_F(HostComposition, RunGoesThroughStartUpToTheEventLoop) {
    // The fatal-text callback fails the test if start-up ever calls it; run returns the fake event
    // loop's 7.
    EXPECT_EQ(host_.run([](std::string_view) { FAIL() << "no fatal text expected"; }), 7);
    EXPECT_EQ(journal_, (Journal{"window", "permissions", "tray", "run"}));
}

}  // namespace
}  // namespace zelvo::core
