#pragma once
// A value or an error message: how the core reports ordinary failures.

#include <string>
#include <utility>
#include <variant>

namespace zelvo::core {

/// The failure side of a Result.
struct Error {
    std::string message;
};

template <typename T>
class Result {
public:
    Result(T value) : data_(std::move(value)) {}      // NOLINT: implicit by design
    Result(Error error) : data_(std::move(error)) {}  // NOLINT: implicit by design

    [[nodiscard]] bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    [[nodiscard]] T& value() { return std::get<0>(data_); }
    [[nodiscard]] const T& value() const { return std::get<0>(data_); }
    [[nodiscard]] const std::string& error() const { return std::get<1>(data_).message; }

private:
    std::variant<T, Error> data_;
};

/// Success without a value, or an error message.
using Status = Result<std::monostate>;

/// The successful Status.
inline Status ok_status() { return std::monostate{}; }

}  // namespace zelvo::core
