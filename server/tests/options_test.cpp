/*
 * Checks parse_options, which fills an Options from the argument list and an environment lookup,
 * and returns an empty string on success or an error text. Defaults apply first, environment
 * variables override them, and command-line flags override both. The helper below feeds a fixed
 * map in place of the real environment, so every case is repeatable.
 */
#include <gtest/gtest.h>

#include <map>

#include "options.h"

namespace {
// Returns nullptr for unset names. The returned pointer stays valid because `env` outlives the
// parse_options call.
std::string parse(std::vector<std::string> args, std::map<std::string, std::string> env,
                  zelvo::Options& out) {
    return zelvo::parse_options(
        args,
        [&](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        },
        out);
}
}  // namespace

TEST(Options, DefaultsEnvironmentAndFlagsWin) {
    zelvo::Options o;
    ASSERT_EQ(parse({}, {}, o), "");
    EXPECT_EQ(o.listen_address, "127.0.0.1");
    EXPECT_EQ(o.listen_port, 8787);
    EXPECT_FALSE(o.dev);

    zelvo::Options e;
    ASSERT_EQ(parse({"--listen", "0.0.0.0:9000", "--ui-dir", "/ui"},
                    {{"ZELVO_LISTEN", "127.0.0.1:1234"}, {"ZELVO_DEV", "1"}, {"ZELVO_DATA_DIR", "/d"}}, e),
              "");
    EXPECT_EQ(e.listen_address, "0.0.0.0");
    EXPECT_EQ(e.listen_port, 9000);
    EXPECT_TRUE(e.dev);
    EXPECT_EQ(e.data_dir, "/d");
    EXPECT_EQ(e.ui_dir, "/ui");
    // This checks `o`, parsed with nothing set, so 8 is the default.
    EXPECT_EQ(o.upload_limit_mb, 8u);

    zelvo::Options u;
    ASSERT_EQ(parse({"--upload-limit-mb", "32"}, {{"ZELVO_UPLOAD_LIMIT_MB", "16"}}, u), "");
    EXPECT_EQ(u.upload_limit_mb, 32u);
    // `u` is parsed again with no flag, so the environment's 16 now applies.
    ASSERT_EQ(parse({}, {{"ZELVO_UPLOAD_LIMIT_MB", "16"}}, u), "");
    EXPECT_EQ(u.upload_limit_mb, 16u);
}

TEST(Options, RejectsBadInput) {
    // Each list must yield a non-empty error. The cases are a missing host or port, a port above
    // 65535, a port with extra characters, a flag missing its value, and a limit outside 1–1024 or
    // with a unit.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--listen", "8787"},
                                                                  {"--listen", "h:99999"},
                                                                  {"--listen", "h:12x"},
                                                                  {"--data-dir"},
                                                                  {"--upload-limit-mb", "0"},
                                                                  {"--upload-limit-mb", "1025"},
                                                                  {"--upload-limit-mb", "8M"},
                                                                  {"--upload-limit-mb"},
                                                                  {"--bogus"}}) {
        zelvo::Options o;
        EXPECT_NE(parse(args, {}, o), "") << args[0];
    }
}
