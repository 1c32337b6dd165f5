// The worker between the page's update operations and the updater: slow work on the
// background lane, every answer and event back on the main thread, in order.

#include "core/update/update_worker.h"

#include <gtest/gtest.h>

#include <deque>

#include "update/fake_http.h"

namespace zelvo::core::update {
namespace {

using json = nlohmann::ordered_json;

/// Both lanes as queues the test drains by hand, so it sees which lane ran what.
class ManualTasks final : public ports::TaskRunner {
public:
    // Tasks wait until drain runs them, so a test can check what each lane holds between steps.
    std::deque<std::function<void()>> background, main;
    void run_in_background(std::function<void()> task) override { background.push_back(std::move(task)); }
    void post_to_main(std::function<void()> task) override { main.push_back(std::move(task)); }

    // Runs tasks first in, first out until the lane is empty, including tasks pushed while
    // draining; each task is moved out and popped before it runs, so it may push onto the same
    // deque.
    static void drain(std::deque<std::function<void()>>& lane) {
        while (!lane.empty()) {
            auto task = std::move(lane.front());
            lane.pop_front();
            task();
        }
    }
};

// Always fails; the tests here stop before anything is installed.
class NoInstall final : public ports::Installer {
public:
    Status install(std::span<const std::uint8_t>, const std::string&) override { return Error{"not here"}; }
};

class UpdateWorkerTest : public ::testing::Test {
protected:
    test::FakeHttp http_;
    NoInstall installer_;
    // Current version 0.2.14, an empty public key and one platform key; the endpoint is answered
    // by FakeHttp.
    Updater updater_{UpdateSettings{"https://updates.test/latest.json", "", "0.2.14", {"linux-x86_64"}},
                     http_, installer_};
    ManualTasks tasks_;
    UpdateWorker worker_{updater_, tasks_};
    std::vector<std::string> seen_;

    // Turns each result into one line in seen_, e.g. "check null" for an ok null value or "install
    // error ..." for a failure, so the order across operations is visible.
    UpdateOperations::Reply record(const char* what) {
        return [this, what](Result<json> r) {
            seen_.push_back(std::string(what) + " " + (r ? r.value().dump() : "error " + r.error()));
        };
    }
};

TEST_F(UpdateWorkerTest, CheckRunsInTheBackgroundAndAnswersOnTheMainThread) {
    // 204 No Content means no update, which the check reports as a null value.
    http_.answers["https://updates.test/latest.json"] = {204, ""};
    worker_.check(json::object(), record("check"));
    // Nothing runs at call time; the request waits on the background lane.
    EXPECT_TRUE(http_.requests.empty());
    EXPECT_TRUE(tasks_.main.empty());

    ManualTasks::drain(tasks_.background);
    EXPECT_EQ(http_.requests.size(), 1u);
    EXPECT_TRUE(seen_.empty());  // the answer waits for the main thread
    ManualTasks::drain(tasks_.main);
    EXPECT_EQ(seen_, (std::vector<std::string>{"check null"}));
}

TEST_F(UpdateWorkerTest, BadArgumentsAnswerOnTheMainThreadWithoutBackgroundWork) {
    // A string timeout and a negative rid fail the argument checks; the errors are still posted to
    // the main lane rather than answered inline.
    worker_.check(json{{"timeout", "soon"}}, record("check"));
    worker_.download_and_install(
        json{{"rid", -1}}, [](const json&) {}, record("install"));
    EXPECT_TRUE(tasks_.background.empty());
    ManualTasks::drain(tasks_.main);
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_TRUE(seen_[0].starts_with("check error ")) << seen_[0];
    EXPECT_TRUE(seen_[1].starts_with("install error ")) << seen_[1];
}

TEST_F(UpdateWorkerTest, UnknownUpdateFailsThroughTheMainThread) {
    std::vector<json> events;
    worker_.download_and_install(
        json{{"rid", 42}}, [&](const json& e) { events.push_back(e); }, record("install"));
    ManualTasks::drain(tasks_.background);
    EXPECT_TRUE(seen_.empty());
    ManualTasks::drain(tasks_.main);
    // rid 42 was never handed out by a check, so the background lookup fails and no event is sent.
    EXPECT_EQ(seen_, (std::vector<std::string>{"install error no pending update with id 42"}));
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace zelvo::core::update
