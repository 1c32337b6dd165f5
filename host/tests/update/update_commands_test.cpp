/*
 * Tests for register_update_commands. The two update commands are dispatched through a
 * CommandDispatcher and handed to a fake UpdateOperations that keeps their callbacks. Results are
 * checked as the messages captured by the send function given at registration. Each test
 * dispatches first, then calls the kept reply or event callback itself, so it decides when an
 * operation ends and can see that nothing is sent before then. The send function appends {channel,
 * message} pairs to sent_ and always reports success.
 */
#include "core/update/update_commands.h"

#include <gtest/gtest.h>

namespace zelvo::core::update {
namespace {

using json = nlohmann::ordered_json;

/// Keeps the callbacks so the test decides when and how each operation ends.
class FakeOperations final : public UpdateOperations {
public:
    // Arguments of each check call as the operation received them; the first test shows the reply
    // key already removed.
    std::vector<json> check_args;
    // Only the latest reply is kept, so a second dispatch replaces the callback of the first.
    Reply pending_reply;
    Events pending_events;

    void check(const json& args, Reply reply) override {
        check_args.push_back(args);
        pending_reply = std::move(reply);
    }
    // The arguments are ignored; these tests only need the callbacks.
    void download_and_install(const json&, Events events, Reply reply) override {
        pending_events = std::move(events);
        pending_reply = std::move(reply);
    }
};

class UpdateCommands : public ::testing::Test {
protected:
    void SetUp() override {
        register_update_commands(commands_, ops_, [this](std::uint32_t channel, const json& message) {
            sent_.push_back({{"channel", channel}, {"message", message}});
            return true;
        });
    }
    // A channel reference as the page sends it, e.g. channel(4) gives {"__channel": 4}.
    static json channel(std::uint32_t id) { return {{"__channel", id}}; }

    bridge::CommandDispatcher commands_;
    FakeOperations ops_;
    std::vector<json> sent_;
};

TEST_F(UpdateCommands, CheckAnswersAtOnceAndLaterThroughItsReplyChannel) {
    // The dispatch itself answers null at once; the real result arrives later on channel 4,
    // wrapped as {ok: ...} or {error: ...}.
    auto answer = commands_.dispatch("update_check", json{{"reply", channel(4)}, {"timeout", 100}});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(answer.value().is_null());
    ASSERT_EQ(ops_.check_args.size(), 1u);
    EXPECT_EQ(ops_.check_args[0], (json{{"timeout", 100}}));
    EXPECT_TRUE(sent_.empty());

    ops_.pending_reply(json{{"version", "0.3.0"}});
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0], (json{{"channel", 4}, {"message", {{"ok", {{"version", "0.3.0"}}}}}}));

    ASSERT_TRUE(commands_.dispatch("update_check", json{{"reply", channel(5)}}));
    // A failed check arrives as {error: message} on the channel of the second dispatch, 5.
    ops_.pending_reply(Error{"Could not fetch a valid release JSON from the remote"});
    EXPECT_EQ(sent_[1],
              (json{{"channel", 5},
                    {"message", {{"error", "Could not fetch a valid release JSON from the remote"}}}}));
}

TEST_F(UpdateCommands, DownloadSendsEventsThenOneOutcome) {
    ASSERT_TRUE(commands_.dispatch("update_download_and_install",
                                   json{{"rid", 1}, {"onEvent", channel(8)}, {"reply", channel(9)}}));
    // Events go to the onEvent channel 8 in the order they are fired, and the final null reply
    // goes to channel 9 as {ok: null}.
    ops_.pending_events(json{{"event", "Started"}, {"data", {{"contentLength", 3}}}});
    ops_.pending_events(json{{"event", "Finished"}});
    ops_.pending_reply(json(nullptr));
    ASSERT_EQ(sent_.size(), 3u);
    EXPECT_EQ(sent_[0]["channel"], 8);
    EXPECT_EQ(sent_[1]["message"], (json{{"event", "Finished"}}));
    EXPECT_EQ(sent_[2], (json{{"channel", 9}, {"message", {{"ok", nullptr}}}}));
}

TEST_F(UpdateCommands, MissingChannelsFailTheCallBeforeAnyWork) {
    // Each case lacks a usable channel: no reply, a plain number, a negative id, or one of the
    // download command's two channels missing.
    for (const auto& [command, args] : std::vector<std::pair<const char*, json>>{
             {"update_check", json::object()},
             {"update_check", json{{"reply", 3}}},
             {"update_check", json{{"reply", {{"__channel", -1}}}}},
             {"update_download_and_install", json{{"rid", 1}, {"reply", channel(1)}}},
             {"update_download_and_install", json{{"rid", 1}, {"onEvent", channel(1)}}},
         }) {
        auto answer = commands_.dispatch(command, args);
        EXPECT_FALSE(answer) << command << " " << args.dump();
    }
    // A rejected call never reaches the operations: no check arguments are recorded and no reply
    // callback is stored.
    EXPECT_TRUE(ops_.check_args.empty());
    EXPECT_FALSE(ops_.pending_reply);
}

}  // namespace
}  // namespace zelvo::core::update
