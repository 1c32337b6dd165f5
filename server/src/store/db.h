#pragma once
// A small RAII layer over SQLite: one connection, statements prepared once and reused,
// values only ever bound as parameters.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace zelvo::store {

/// Thrown when SQLite reports an error; the message names the failing step.
class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// SQL NULL as a bind value.
struct Null {};

/// One use of a cached prepared statement. Reset when it goes out of scope, so no read
/// stays open: a kept-open read would pin an old snapshot and hide other writers' rows.
class Stmt {
public:
    explicit Stmt(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    Stmt(Stmt&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
    Stmt& operator=(Stmt&&) = delete;

    /// Binds values to parameters 1..n in order.
    template <typename... Ts>
    Stmt& bind(const Ts&... values) {
        int index = 1;
        (bind_one(index++, values), ...);
        return *this;
    }

    /// Advances to the next row; false when done.
    bool step();
    /// Runs a statement that returns no rows.
    void run();

    [[nodiscard]] std::string text(int column) const;
    [[nodiscard]] std::optional<std::string> opt_text(int column) const;
    [[nodiscard]] std::int64_t integer(int column) const;
    [[nodiscard]] bool is_null(int column) const;

private:
    void bind_one(int index, std::int64_t value);
    void bind_one(int index, int value) { bind_one(index, static_cast<std::int64_t>(value)); }
    void bind_one(int index, bool value) { bind_one(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    void bind_one(int index, std::string_view value);
    void bind_one(int index, const std::string& value) { bind_one(index, std::string_view(value)); }
    void bind_one(int index, const char* value) { bind_one(index, std::string_view(value)); }
    void bind_one(int index, Null);
    void bind_one(int index, const std::optional<std::string>& value);

    sqlite3_stmt* stmt_;
};

/// One database connection with a statement cache. A file database is kept in WAL mode,
/// and copying the log back into the file (a checkpoint, with its fsyncs) is left to a
/// thread of its own with its own connection, so that no commit waits for one.
class Db {
public:
    /// Opens (creating) the file; ":memory:" for a private in-memory database.
    explicit Db(const std::string& path);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    /// Runs SQL text without parameters (schema, pragmas).
    void exec(const std::string& sql);

    /// The cached statement for `sql`, reset and with cleared bindings.
    Stmt prepare(const std::string& sql);

    [[nodiscard]] std::int64_t last_insert_id() const;
    [[nodiscard]] int changes() const;

    /// Checkpoints the background thread has completed (for tests).
    [[nodiscard]] std::uint64_t checkpoints() const;

private:
    struct StmtDeleter {
        void operator()(sqlite3_stmt* s) const;
    };
    class Checkpointer;
    /// Called after each commit with the pages in the log; wakes the checkpointer.
    static int on_commit(void* self, sqlite3* db, const char* name, int pages);

    sqlite3* db_ = nullptr;
    std::unique_ptr<Checkpointer> checkpointer_;
    std::unordered_map<std::string, std::unique_ptr<sqlite3_stmt, StmtDeleter>> cache_;
};

/// BEGIN IMMEDIATE … COMMIT, rolled back when left by an exception.
class Transaction {
public:
    explicit Transaction(Db& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Db& db_;
    bool done_ = false;
};

}  // namespace zelvo::store
