#pragma once
// Puts a verified release in place; one implementation per platform and release kind.

#include <cstdint>
#include <span>
#include <string>

#include "core/result.h"

namespace zelvo::ports {

/// Installs release files that have already passed signature verification.
class Installer {
public:
    virtual ~Installer() = default;

    /// Installs `file` (the verified download of `version`). A failure must leave the
    /// running installation as it was. May end the process instead of returning.
    virtual core::Status install(std::span<const std::uint8_t> file, const std::string& version) = 0;
};

}  // namespace zelvo::ports
