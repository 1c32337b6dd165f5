// Password hashes: the Argon2id made here against libsodium's, the strings both read,
// and the gate that lets hashes wait while deliveries go out.
#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "auth/argon2.h"
#include "auth/crypto.h"
#include "realtime/hub.h"
#include "work/busy_gate.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

class PasswordHash : public ::testing::Test {
protected:
    // Each PasswordHash test first calls auth::init_crypto.
    void SetUp() override { auth::init_crypto(); }
};

// Copies the characters into bytes, here for the fixed 16-byte salt.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Tags from auth::argon2id must equal libsodium's Argon2id v1.3 tags for the same password, salt,
// passes and memory. This is checked across memory sizes, tag lengths from 16 to 100 bytes and
// unusual passwords.
TEST_F(PasswordHash, TagsAreTheLibrarysForEveryShapeOfInput) {
    struct Case {
        const char* what;
        std::string password;
        std::uint32_t passes, memory_kib;
        std::size_t tag_bytes;
    };
    std::string binary(1000, '\0');
    // Bytes are k·37 truncated to a char, so k = 0 gives a zero byte. The password's length is
    // therefore always passed explicitly, never read as a C string.
    for (std::size_t k = 0; k < binary.size(); ++k) binary[k] = static_cast<char>(k * 37);
    const Case cases[] = {
        {"the least memory: no block of the first segment is computed", "пароль", 1, 8, 32},
        {"memory not a multiple of four blocks", "password-1", 3, 37, 32},
        {"segments longer than one block of addresses", "password-1", 2, 1024, 32},
        {"the service's own parameters", "correct horse battery staple", 2, 19 * 1024, 32},
        {"empty password", "", 2, 64, 32},
        {"long binary password", binary, 1, 256, 32},
        {"shortest tag", "x", 1, 16, 16},
        {"tag of one BLAKE2b", "x", 1, 16, 64},
        {"tag longer than one BLAKE2b", "x", 1, 16, 100},
    };
    auto salt = bytes_of("0123456789abcdef");
    // Both ways of computing a block: the one every x86-64 has, and the widest this one has.
    for (bool wide : {false, true}) {
        // The returned flag, not the request, labels a failure, so a mismatch names the path that
        // actually ran.
        bool used = auth::argon2id_wide(wide);
        for (const auto& c : cases) {
            std::vector<std::uint8_t> ours(c.tag_bytes), theirs(c.tag_bytes);
            auth::argon2id(ours, c.password, salt, c.passes, c.memory_kib);
            ASSERT_EQ(
                crypto_pwhash(theirs.data(), theirs.size(), c.password.data(), c.password.size(), salt.data(),
                              c.passes, std::size_t{c.memory_kib} * 1024, crypto_pwhash_ALG_ARGON2ID13),
                0)
                << c.what;
            EXPECT_EQ(ours, theirs) << c.what << (used ? " (wide)" : " (baseline)");
        }
    }
}

TEST_F(PasswordHash, StringsAreReadBothWays) {
    using auth::PasswordCost;
    for (auto cost : {PasswordCost::minimal, PasswordCost::interactive}) {
        auto ours = auth::hash_password("password-1", cost);
        // libsodium must accept the string made here. A fresh hash of the same password differs,
        // because each hash gets its own salt.
        EXPECT_EQ(crypto_pwhash_str_verify(ours.c_str(), "password-1", 10), 0) << ours;
        EXPECT_NE(crypto_pwhash_str_verify(ours.c_str(), "password-2", 10), 0) << ours;
        EXPECT_FALSE(auth::needs_rehash(ours, cost));
        EXPECT_TRUE(auth::verify_password(ours, "password-1"));
        EXPECT_FALSE(auth::verify_password(ours, "password-2"));
        EXPECT_NE(auth::hash_password("password-1", cost), ours);  // a salt of its own
    }
    // Strings the library made, as every stored hash was before, are checked here too:
    // the pause point shows that this code, not the library's, did the work.
    char theirs[crypto_pwhash_STRBYTES];
    // A libsodium string with t=2 and 256 << 10 = 262 144 bytes, that is 256 KiB.
    ASSERT_EQ(crypto_pwhash_str_alg(theirs, "password-1", 10, 2, std::size_t{256} << 10,
                                    crypto_pwhash_ALG_ARGON2ID13),
              0);
    int pauses = 0;
    auto count = [&] { ++pauses; };
    EXPECT_TRUE(auth::verify_password(theirs, "password-1", count));
    EXPECT_FALSE(auth::verify_password(theirs, "password-2", count));
    EXPECT_GT(pauses, 2);
}

TEST_F(PasswordHash, OtherShapesAndDamagedStringsGoToTheLibraryAndFail) {
    char argon2i[crypto_pwhash_STRBYTES];
    ASSERT_EQ(crypto_pwhash_str_alg(argon2i, "password-1", 10, 3, std::size_t{64} << 10,
                                    crypto_pwhash_ALG_ARGON2I13),
              0);
    // An Argon2i string must still verify correctly and reject a wrong password.
    EXPECT_TRUE(auth::verify_password(argon2i, "password-1"));
    EXPECT_FALSE(auth::verify_password(argon2i, "password-2"));

    auto good = auth::hash_password("password-1", auth::PasswordCost::minimal);
    // ",p=1$" plus 4 lands on the '$' before the salt.
    auto tail = good.substr(good.find(",p=1$") + 4);  // "$salt$tag"
    // Each entry must make verify_password return false rather than throw. The entries are a
    // missing or cut tag, a wrong parallelism, memory at the 32-bit maximum and beyond it, zero
    // passes, a salt that is not base64, and extra trailing characters.
    const std::string damaged[] = {
        "",
        "$argon2id$v=19$",
        good.substr(0, good.size() - 5),
        good.substr(0, good.rfind('$')),
        "$argon2id$v=19$m=8,t=1,p=2" + tail,
        "$argon2id$v=19$m=4294967295,t=1,p=1" + tail,
        "$argon2id$v=19$m=99999999999,t=1,p=1" + tail,
        "$argon2id$v=19$m=8,t=0,p=1" + tail,
        "$argon2id$v=19$m=8,t=1,p=1$!!!!$" + tail.substr(tail.rfind('$') + 1),
        good + "$",
        good + "A",
    };
    for (const auto& text : damaged) EXPECT_FALSE(auth::verify_password(text, "password-1")) << text;
}

TEST_F(PasswordHash, WaitsAtItsPausePointsChangeNothing) {
    auto salt = bytes_of("0123456789abcdef");
    std::vector<std::uint8_t> plain(32), paused(32);
    auth::argon2id(plain, "password-1", salt, 2, 2048);
    int pauses = 0;
    // Every 16th pause sleeps 1 ms, so any dependence of the work on timing would show in the tag.
    auth::argon2id(paused, "password-1", salt, 2, 2048, [&] {
        if (++pauses % 16 == 0) std::this_thread::sleep_for(1ms);
    });
    EXPECT_EQ(paused, plain);
    // 4,094 blocks filled: a pause before them and one every 32.
    EXPECT_EQ(pauses, 1 + 4094 / 32);
}

TEST(BusyGate, PassesAtOnceWhenNothingIsInFlight) {
    // Both arguments are one hour, so a test would hang visibly if pass waited on a timer.
    auto gate = std::make_shared<work::BusyGate>(1h, 1h);
    auto done = std::async(std::launch::async, [&] { gate->pass(); });
    EXPECT_EQ(done.wait_for(5s), std::future_status::ready);
    { auto token = gate->busy(); }
    EXPECT_EQ(std::async(std::launch::async, [&] { gate->pass(); }).wait_for(5s), std::future_status::ready);
}

// Tokens act like shared pointers: pass waits until every copy is gone, not just the original.
TEST(BusyGate, WaitsUntilTheLastCopyOfEveryTokenIsDropped) {
    auto gate = std::make_shared<work::BusyGate>(1h, 1h);
    auto first = gate->busy();
    auto second = gate->busy();
    auto copy = first;
    auto done = std::async(std::launch::async, [&] { gate->pass(); });
    EXPECT_EQ(done.wait_for(50ms), std::future_status::timeout);
    first.reset();
    second.reset();
    EXPECT_EQ(done.wait_for(50ms), std::future_status::timeout);  // `copy` still holds it
    copy.reset();
    EXPECT_EQ(done.wait_for(5s), std::future_status::ready);
}

TEST(BusyGate, ABusyStreamLetsTheBackgroundRunAfterTheLongestWait) {
    // The first argument caps how long pass waits while tokens stay alive. The second, one hour,
    // is the `between` period.
    auto gate = std::make_shared<work::BusyGate>(300ms, 1h);
    auto token = gate->busy();  // never dropped during the test
    auto started = std::chrono::steady_clock::now();
    gate->pass();
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    // Then it runs for `between` without waiting.
    EXPECT_EQ(std::async(std::launch::async, [&] { gate->pass(); }).wait_for(250ms),
              std::future_status::ready);
}

// watch_deliveries is given a factory, and the token it returns for a delivery must live until
// every recipient's loop has written the frame. Each delivery takes two hops: the hub posts to the
// connection's loop, and the connection then posts its own write task.
TEST(HubWatch, KeptUntilEveryLoopWroteItsFrames) {
    /// A loop that runs its tasks when told.
    struct Manual : realtime::Loop {
        // Tasks queue in order, and run_one runs the oldest. It returns false once nothing is
        // left, which ends the draining loops below.
        void post(std::function<void()> task) override { tasks.push_back(std::move(task)); }
        bool run_one() {
            if (tasks.empty()) return false;
            auto task = std::move(tasks.front());
            tasks.erase(tasks.begin());
            task();
            return true;
        }
        std::vector<std::function<void()>> tasks;
    };
    /// A connection that, as the real ones do, writes in a task of its own.
    struct Writer : realtime::Connection {
        explicit Writer(Manual& loop) : own(loop) {}
        void send(realtime::Frame frame) override {
            // The task captures `this`. a and b stay alive until the test ends, so the pointer is
            // still valid when the task runs.
            own.post([this, frame] { written.push_back(frame); });
        }
        realtime::Loop* loop() override { return &own; }
        Manual& own;
        std::vector<realtime::Frame> written;
    };
    Manual one, two;
    auto a = std::make_shared<Writer>(one);
    auto b = std::make_shared<Writer>(two);
    realtime::Hub hub;
    // Each writer is joined under its own key, and deliver below addresses both keys.
    hub.join(1, a);
    hub.join(2, b);
    std::weak_ptr<void> kept;
    hub.watch_deliveries([&] {
        auto token = std::make_shared<int>(0);
        kept = token;
        return token;
    });
    hub.deliver({1, 2}, realtime::make_event("typing.start", "{}"));
    while (one.run_one()) EXPECT_FALSE(kept.expired());
    EXPECT_EQ(a->written.size(), 1u);
    EXPECT_FALSE(kept.expired());  // the other loop has not written yet
    two.run_one();                 // queues its frame
    EXPECT_FALSE(kept.expired());
    while (two.run_one()) {
    }
    EXPECT_EQ(b->written.size(), 1u);
    // The token expires only after loop two ran b's write, the last one outstanding.
    EXPECT_TRUE(kept.expired());
}

}  // namespace
}  // namespace zelvo
