#pragma once
// Argon2id (version 1.3, one lane, no secret or associated data): the same tags as
// libsodium's, computed here so that the work can stop between blocks. A password hash
// holds a core for tens of milliseconds; while events go out to sockets, the caller's
// pause point lets the hash wait instead of taking the cores the deliveries run on.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace zelvo::auth {

/// Called before a hash fills its memory and then every few dozen blocks (some
/// microseconds of work); it may wait. Empty: never called.
using PausePoint = std::function<void()>;

/// Writes the Argon2id tag of `password` and `salt` to `out` (at least 16 bytes), with
/// `passes` passes (at least 1) over `memory_kib` KiB (at least 8). Throws when the memory
/// cannot be had or the parameters are out of range.
void argon2id(std::span<std::uint8_t> out, std::string_view password, std::span<const std::uint8_t> salt,
              std::uint32_t passes, std::uint32_t memory_kib, const PausePoint& pause = {});

/// Whether hashes may use the processor's widest vectors (the default where it has them);
/// false keeps them to the code every x86-64 runs (for tests of that code). Returns
/// whether they are used now.
bool argon2id_wide(bool allowed);

}  // namespace zelvo::auth
