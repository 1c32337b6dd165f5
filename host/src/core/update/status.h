#pragma once
// Success-or-message for operations that produce nothing.

#include <variant>

#include "core/result.h"

namespace zelvo::core::update {

/// Ok() or an Error with the failure's text.
using Status = Result<std::monostate>;

inline Status ok_status() { return std::monostate{}; }

}  // namespace zelvo::core::update
