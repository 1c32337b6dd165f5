// The database connection on a file: the write-ahead log is copied back into the file by
// a thread of its own, and what was committed is there after reopening.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "store/db.h"

namespace zelvo::store {
namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path =
        fs::temp_directory_path() /
        ("zelvo-db-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

TEST(Database, ALongLogIsCopiedBackInTheBackgroundAndNothingCommittedIsLost) {
    TempDir dir;
    auto file = (dir.path / "t.sqlite3").string();
    constexpr int kRows = 600;  // 8 KB each: about 1,200 pages of log, past the checkpoint mark
    {
        Db db(file);
        db.exec("CREATE TABLE t (x TEXT NOT NULL)");
        for (int i = 0; i < kRows; ++i) {
            Transaction tx(db);
            db.prepare("INSERT INTO t (x) VALUES (?)")
                .bind(std::string(8000, static_cast<char>('a' + i % 26)))
                .run();
            tx.commit();
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (db.checkpoints() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(db.checkpoints(), 1u);
        // The checkpoint copied the log's pages into the file itself.
        EXPECT_GT(fs::file_size(file), 1000u * 4096u / 2);
        // The connection still writes and reads after it.
        db.exec("INSERT INTO t (x) VALUES ('last')");
    }
    Db again(file);
    auto count = again.prepare("SELECT count(*) FROM t");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), kRows + 1);
}

}  // namespace
}  // namespace zelvo::store
