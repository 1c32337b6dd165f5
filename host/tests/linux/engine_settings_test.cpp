/*
 * Tests engine_switches, which composes the browser engine's command line from the window's
 * browser arguments, the host's own switches, the GPU choice, the processor count and switches
 * taken from the environment. The result keeps the window's arguments first, then the language and
 * sandbox switches, then a raster thread count, then the software-rendering switch when the GPU is
 * off, and the environment's switches last. Every feature-disabling list is merged into the first
 * one, because the engine would keep only the last such list.
 */
#include "platform/linux/engine_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/app_config.h"

namespace {

using zelvo::linux_host::engine_switches;

// In the fourth case the environment's list "C,D" is appended to the window's "A" at the window
// list's place, and the environment keeps only "--z".
TEST(EngineSwitches, ComposesTheWindowsArgumentsOursAndTheEnvironments) {
    struct Case {
        const char* name;
        const char* browser_args;
        const char* environment;
        bool gpu;
        const char* expected;
    };
    const Case cases[] = {
        {"ours follow the shared ones, software rendering by default", "--disable-features=A,B --x", "",
         false, "--disable-features=A,B --x --lang=ru --no-unsandboxed-zygote --disable-gpu"},
        {"with the GPU kept, no software switch", "--x", "", true, "--x --lang=ru --no-unsandboxed-zygote"},
        {"the environment's switches come last, so they may override ours", "--x", "--lang=en --y=1", true,
         "--x --lang=ru --no-unsandboxed-zygote --lang=en --y=1"},
        {"one feature list: the engine would keep only the last", "--disable-features=A --x",
         "--z --disable-features=C,D", true,
         "--disable-features=A,C,D --x --lang=ru --no-unsandboxed-zygote --z"},
        {"a list only in the environment stands where it was", "--x", "--disable-features=C --z", true,
         "--x --lang=ru --no-unsandboxed-zygote --disable-features=C --z"},
        {"stray spaces and empty lists leave nothing behind", "  --x  ", "  --disable-features=   --z ", true,
         "--x --lang=ru --no-unsandboxed-zygote --z"},
    };
    // One processor: the engine's own number of raster threads (see below).
    for (const auto& c : cases)
        EXPECT_EQ(engine_switches(c.browser_args, c.environment, c.gpu, 1), c.expected) << c.name;
}

// From two processors on, the count is half the processors, at least two and at most four: 3
// processors give 1, raised to 2; 6 give 3; 64 give 32, capped at 4.
TEST(EngineSwitches, AtLeastTwoRasterThreadsWhereThereAreTwoProcessors) {
    // The engine's own choice is one per two processors, at most four.
    const std::pair<unsigned, const char*> cases[] = {
        {0, ""},  // unknown: the engine decides
        {1, ""},
        {2, " --num-raster-threads=2"},
        {3, " --num-raster-threads=2"},
        {4, " --num-raster-threads=2"},
        {6, " --num-raster-threads=3"},
        {8, " --num-raster-threads=4"},
        {64, " --num-raster-threads=4"},
    };
    // The GPU is kept in these cases, so the software-rendering switch is absent and only the
    // raster count varies.
    for (const auto& [processors, raster] : cases)
        EXPECT_EQ(engine_switches("--x", "", true, processors),
                  std::string("--x --lang=ru --no-unsandboxed-zygote") + raster)
            << processors << " processors";
    // A count the environment gives still wins: the engine keeps a switch's last value.
    EXPECT_EQ(
        engine_switches("--x", "--num-raster-threads=1", false, 2),
        "--x --lang=ru --no-unsandboxed-zygote --num-raster-threads=2 --disable-gpu --num-raster-threads=1");
}

// Uses the real main-window configuration, so the merging is checked against the arguments the
// host actually ships.
TEST(EngineSwitches, TheWindowsArgumentsSurviveWhateverTheTestsAdd) {
    // The media tests hand fake devices over; the three disabled features must stay.
    const std::string all =
        engine_switches(zelvo::core::main_window_config().browser_args,
                        "--use-fake-device-for-media-stream --disable-features=Foo", false, 2);
    // The first and the last occurrence being at one position means the feature list appears only
    // once.
    EXPECT_EQ(all.find("--disable-features="), all.rfind("--disable-features="));
    // The environment's feature is appended after the window's three, in their order.
    EXPECT_NE(all.find("--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,Foo"),
              std::string::npos);
    EXPECT_NE(all.find("--auto-select-window-capture-source-by-title=zlvo7f-share"), std::string::npos);
    EXPECT_NE(all.find("--use-fake-device-for-media-stream"), std::string::npos);
}

}  // namespace
