#pragma once
// Small JPEG pictures of capture sources for the share picker.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/capture.h"

namespace zelvo::core::capture {

/// Width of every thumbnail.
inline constexpr std::uint32_t kThumbnailWidth = 320;

/// The thumbnail height for a `width` × `height` picture: height ÷ width × 320 in single
/// precision, rounded half away from zero, at least 1, saturated to 32 bits. Both
/// sizes must be non-zero.
std::uint32_t thumbnail_height(std::uint32_t width, std::uint32_t height);

/// The picture scaled to `out_width` × `out_height` with an area-averaging (box)
/// filter, both down and up, as packed RGB (alpha dropped). The picture must be
/// non-empty and hold width × height × 4 bytes. Large pictures are scaled on two threads.
std::vector<std::uint8_t> box_scale_rgb(const ports::RgbaPicture& picture, std::uint32_t out_width,
                                        std::uint32_t out_height);

/// The copies of the scaler's inner loops: the plain one every processor runs, and wider
/// ones for processors that have the instructions. All give the same bytes.
enum class ScalerLoops { plain, avx2, avx512 };

/// The copies this processor can run, the plain one first; box_scale_rgb uses the last.
std::vector<ScalerLoops> supported_scaler_loops();

/// box_scale_rgb with a given copy of the loops, which must be one this processor can run.
std::vector<std::uint8_t> box_scale_rgb(const ports::RgbaPicture& picture, std::uint32_t out_width,
                                        std::uint32_t out_height, ScalerLoops loops);

/// Standard Base64 with padding.
std::string base64(std::span<const std::uint8_t> bytes);

/// "data:image/jpeg;base64,…" of the picture scaled to 320 px wide, JPEG quality 70;
/// empty for an empty or malformed picture and when encoding fails.
std::optional<std::string> make_thumbnail(const ports::RgbaPicture& picture);

}  // namespace zelvo::core::capture
