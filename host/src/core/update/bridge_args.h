#pragma once
// Reading the page's arguments of the two update operations.

#include <cstdint>
#include <nlohmann/json.hpp>

#include "core/result.h"
#include "core/update/updater.h"

namespace zelvo::core::update {

/// Bridge names of the two operations.
inline constexpr std::string_view kCheckCommand = "update_check";
inline constexpr std::string_view kDownloadAndInstallCommand = "update_download_and_install";

/// {} or {headers?: {name: text}, timeout?: milliseconds}.
Result<CheckOptions> read_check_args(const nlohmann::ordered_json& args);

/// {rid: unsigned number}.
Result<std::uint64_t> read_rid_arg(const nlohmann::ordered_json& args);

}  // namespace zelvo::core::update
