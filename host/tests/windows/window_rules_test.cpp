/*
 * Checks enumeration_keeps against one baseline: each case starts from an ordinary visible,
 * titled, uncloaked 800×600 window of another process, changes one fact, and states whether the
 * window is kept. The cases also pin edge cases: class names compare case-sensitively, an unknown
 * cloak state counts as not cloaked, and untitled or 1×1 windows still pass this filter.
 */
#include "platform/windows/window_rules.h"

#include <gtest/gtest.h>

namespace zelvo::windows_host {
namespace {

// Passed as the caller's process id; the baseline's pid 77 differs, so only the "our own process"
// case matches it.
constexpr std::uint32_t kOwn = 4242;

// Every case expects this window kept when left unchanged; tool_window keeps its default.
WindowFacts app_window() {
    WindowFacts w;
    w.visible = true;
    w.class_name = L"Notepad";
    w.has_title = true;
    w.process_id = 77;
    w.cloaked = false;
    w.frame_width = 800;
    w.frame_height = 600;
    return w;
}

TEST(WindowRules, EachRuleOnItsOwn) {
    struct Case {
        const char* what;
        void (*change)(WindowFacts&);
        bool kept;
    };
    const Case cases[] = {
        {"an ordinary application window", [](WindowFacts&) {}, true},
        {"invisible", [](WindowFacts& w) { w.visible = false; }, false},
        {"no class name", [](WindowFacts& w) { w.class_name.clear(); }, false},
        {"untitled tool window", [](WindowFacts& w) { w.tool_window = true, w.has_title = false; }, false},
        {"titled tool window", [](WindowFacts& w) { w.tool_window = true; }, true},
        {"untitled taskbar",
         [](WindowFacts& w) { w.tool_window = true, w.has_title = false, w.class_name = L"Shell_TrayWnd"; },
         true},
        {"untitled ordinary window (the listing drops it later)", [](WindowFacts& w) { w.has_title = false; },
         true},
        {"our own process", [](WindowFacts& w) { w.process_id = kOwn; }, false},
        {"Button", [](WindowFacts& w) { w.class_name = L"Button"; }, false},
        {"Progman", [](WindowFacts& w) { w.class_name = L"Progman"; }, false},
        {"class names compare exactly", [](WindowFacts& w) { w.class_name = L"button"; }, true},
        {"cloaked", [](WindowFacts& w) { w.cloaked = true; }, false},
        {"compositor not asked: not cloaked", [](WindowFacts& w) { w.cloaked.reset(); }, true},
        {"zero width", [](WindowFacts& w) { w.frame_width = 0; }, false},
        {"zero height", [](WindowFacts& w) { w.frame_height = 0; }, false},
        {"inverted bounds", [](WindowFacts& w) { w.frame_width = -10; }, false},
        {"tiny but not empty (the listing drops it later)",
         [](WindowFacts& w) { w.frame_width = 1, w.frame_height = 1; }, true},
    };
    for (const auto& c : cases) {
        // A fresh copy each time, so one case's change never leaks into the next.
        WindowFacts w = app_window();
        c.change(w);
        // Streaming the description names the failing case in the output.
        EXPECT_EQ(enumeration_keeps(w, kOwn), c.kept) << c.what;
    }
}

}  // namespace
}  // namespace zelvo::windows_host
