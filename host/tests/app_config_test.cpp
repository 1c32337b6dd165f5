/*
 * Pins the main window's configuration and the app version to fixed values, and checks that the
 * browser arguments embed the capture marker.
 */
#include <gtest/gtest.h>

#include "core/app_config.h"

TEST(AppConfig, MainWindowMatchesTheProductDefinition) {
    const auto& w = zelvo::core::main_window_config();
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.title, "Зельво");
    EXPECT_EQ(w.width, 1200);
    EXPECT_EQ(w.height, 800);
    EXPECT_EQ(w.min_width, 1180);
    EXPECT_EQ(w.min_height, 600);
    EXPECT_FALSE(w.zoom_hotkeys);
    EXPECT_TRUE(w.theme.empty());
    // The capture auto-selection relies on this exact string: 156 characters, three switches.
    EXPECT_EQ(w.browser_args.size(), 156u);
    // The marker must follow `by-title=` directly somewhere inside the arguments.
    EXPECT_NE(w.browser_args.find(std::string("by-title=") + std::string(zelvo::core::kCaptureMarker)),
              std::string_view::npos);
    EXPECT_EQ(zelvo::core::app_identity().version, "0.2.14");
}
