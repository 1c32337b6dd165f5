#include "store/db.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zelvo::store {

namespace {
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw DbError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}
}  // namespace

Stmt::~Stmt() {
    if (stmt_) sqlite3_reset(stmt_);
}

bool Stmt::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(sqlite3_db_handle(stmt_), "step");
}

void Stmt::run() {
    while (step()) {
    }
}

std::string Stmt::text(int column) const {
    const auto* p = sqlite3_column_text(stmt_, column);
    if (!p) return {};
    return std::string(reinterpret_cast<const char*>(p),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> Stmt::opt_text(int column) const {
    if (is_null(column)) return std::nullopt;
    return text(column);
}

std::int64_t Stmt::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Stmt::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

void Stmt::bind_one(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(sqlite3_db_handle(stmt_), "bind");
}

void Stmt::bind_one(int index, std::string_view value) {
    if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        fail(sqlite3_db_handle(stmt_), "bind");
}

void Stmt::bind_one(int index, Null) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(sqlite3_db_handle(stmt_), "bind");
}

void Stmt::bind_one(int index, const std::optional<std::string>& value) {
    if (value)
        bind_one(index, std::string_view(*value));
    else
        bind_one(index, Null{});
}

void Db::StmtDeleter::operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }

/// Copies the log back into the database file when a commit finds it long. Its own
/// connection, on its own thread: a passive checkpoint never blocks the writer, which goes
/// on appending to the log meanwhile and starts it over once it has been copied whole.
class Db::Checkpointer {
public:
    /// Pages in the log beyond which a checkpoint is due (SQLite's own default).
    static constexpr int kPages = 1000;

    explicit Checkpointer(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw DbError("cannot open " + path + ": " + message);
        }
        sqlite3_exec(db_, "PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
        thread_ = std::thread([this] { run(); });
    }
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
        sqlite3_close(db_);
    }
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    void request() {
        {
            std::lock_guard lock(mutex_);
            if (requested_) return;  // one is due already
            requested_ = true;
        }
        wake_.notify_one();
    }

    std::atomic<std::uint64_t> done{0};

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || requested_; });
            if (stopping_) return;
            requested_ = false;
            lock.unlock();
            // A connection that has read nothing yet may not have opened the log, and
            // with some versions of SQLite its checkpoint then does nothing: a read opens it.
            sqlite3_exec(db_, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
            // Busy (another checkpoint, e.g. the support command's) only defers it to the
            // next long log; a failure leaves the log longer, never loses a commit.
            if (sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) ==
                SQLITE_OK)
                done.fetch_add(1, std::memory_order_relaxed);
            lock.lock();
        }
    }

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

int Db::on_commit(void* self, sqlite3*, const char*, int pages) {
    if (pages >= Checkpointer::kPages) static_cast<Db*>(self)->checkpointer_->request();
    return SQLITE_OK;
}

std::uint64_t Db::checkpoints() const {
    return checkpointer_ ? checkpointer_->done.load(std::memory_order_relaxed) : 0;
}

Db::Db(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw DbError("cannot open " + path + ": " + message);
    }
    // Another process (the support-reply command) may write while the service runs.
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
    bool wal = false;
    {
        auto mode = prepare("PRAGMA journal_mode");
        wal = mode.step() && mode.text(0) == "wal";
    }
    if (wal) {
        try {
            checkpointer_ = std::make_unique<Checkpointer>(path);
        } catch (...) {
            cache_.clear();
            sqlite3_close(db_);
            throw;
        }
        // Replaces the checkpoint SQLite would otherwise run inside the commit that finds
        // the log long: the commit's own fsync-free write is all a writer waits for.
        sqlite3_wal_hook(db_, &Db::on_commit, this);
    }
}

Db::~Db() {
    sqlite3_wal_hook(db_, nullptr, nullptr);
    checkpointer_.reset();
    cache_.clear();
    // The last connection to close copies what is left of the log into the file.
    sqlite3_close(db_);
}

void Db::exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DbError("exec: " + message);
    }
}

Stmt Db::prepare(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &raw, nullptr) != SQLITE_OK)
            fail(db_, "prepare");
        it = cache_.emplace(sql, std::unique_ptr<sqlite3_stmt, StmtDeleter>(raw)).first;
    }
    sqlite3_reset(it->second.get());
    sqlite3_clear_bindings(it->second.get());
    return Stmt(it->second.get());
}

std::int64_t Db::last_insert_id() const { return sqlite3_last_insert_rowid(db_); }

int Db::changes() const { return sqlite3_changes(db_); }

Transaction::Transaction(Db& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    if (!done_) {
        try {
            db_.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

void Transaction::commit() {
    db_.exec("COMMIT");
    done_ = true;
}

}  // namespace zelvo::store
