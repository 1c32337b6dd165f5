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

/// One prepared statement, reset and cleared before each use.
class Stmt {
public:
    explicit Stmt(sqlite3_stmt* stmt) : stmt_(stmt) {}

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

/// One database connection with a statement cache.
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

private:
    struct StmtDeleter {
        void operator()(sqlite3_stmt* s) const;
    };
    sqlite3* db_ = nullptr;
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
