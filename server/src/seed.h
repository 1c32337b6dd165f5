#pragma once

#include <cstdint>

#include "auth/crypto.h"
#include "store/store.h"

namespace zelvo {

/// Demo sign-in data (development mode only; printed in the README).
inline constexpr const char* kDemoPassword = "zelvo-demo";

/// Creates, once per data folder, two friends with a server, channels and messages.
/// Returns false when the demo data was already there.
bool seed_demo(store::Store& store, auth::PasswordCost cost, std::int64_t now);

}  // namespace zelvo
