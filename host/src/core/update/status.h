#pragma once
// Success-or-message for update steps that produce nothing.

#include "core/result.h"

namespace zelvo::core::update {

using core::ok_status;
using core::Status;

}  // namespace zelvo::core::update
