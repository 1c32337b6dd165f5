#include "core/capture/thumbnail.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

namespace zelvo::core::capture {

namespace {

constexpr int kJpegQuality = 70;
// libjpeg refuses larger pictures; a taller thumbnail cannot be encoded at all, so it
// is refused before a buffer of that size is filled for nothing.
constexpr std::uint32_t kJpegMaxDimension = 65500;

/// How the output pixels of one axis cover the input pixels: output `o` averages
/// inputs first[o] … first[o] + count[o] - 1 with the weights from offset[o] on.
struct AxisTaps {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> count;
    std::vector<std::size_t> offset;
    std::vector<float> weights;
};

// Exact coverage in integers: input pixel i spans [i·out, (i+1)·out) and output pixel
// o spans [o·in, (o+1)·in) on a common axis, so each weight is overlap ÷ in and the
// weights of one output sum to 1. The same rule enlarges (an output pixel then lies
// inside one input pixel or straddles two).
AxisTaps axis_taps(std::uint32_t in, std::uint32_t out) {
    AxisTaps taps;
    taps.first.reserve(out);
    taps.count.reserve(out);
    taps.offset.reserve(out);
    taps.weights.reserve(static_cast<std::size_t>(in) + 2u * out);
    const std::uint64_t n = in;
    const std::uint64_t m = out;
    for (std::uint64_t o = 0; o < m; ++o) {
        const std::uint64_t lo = o * n;
        const std::uint64_t hi = (o + 1) * n;
        const std::uint64_t first = lo / m;
        const std::uint64_t last = (hi - 1) / m;
        taps.first.push_back(static_cast<std::uint32_t>(first));
        taps.count.push_back(static_cast<std::uint32_t>(last - first + 1));
        taps.offset.push_back(taps.weights.size());
        for (std::uint64_t i = first; i <= last; ++i) {
            const std::uint64_t overlap = std::min((i + 1) * m, hi) - std::max(i * m, lo);
            taps.weights.push_back(static_cast<float>(static_cast<double>(overlap) / static_cast<double>(n)));
        }
    }
    return taps;
}

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

struct TjCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
struct TjFree {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

std::optional<std::vector<std::uint8_t>> encode_jpeg(const std::vector<std::uint8_t>& rgb,
                                                     std::uint32_t width, std::uint32_t height) {
    std::unique_ptr<void, TjCloser> encoder(tjInitCompress());
    if (!encoder) return std::nullopt;
    unsigned char* raw = nullptr;
    unsigned long size = 0;
    const int status =
        tjCompress2(encoder.get(), rgb.data(), static_cast<int>(width), 0, static_cast<int>(height), TJPF_RGB,
                    &raw, &size, TJSAMP_420, kJpegQuality, 0);
    std::unique_ptr<unsigned char, TjFree> jpeg(raw);
    if (status != 0 || !jpeg || size == 0) return std::nullopt;
    return std::vector<std::uint8_t>(jpeg.get(), jpeg.get() + size);
}

}  // namespace

std::uint32_t thumbnail_height(std::uint32_t width, std::uint32_t height) {
    // Single precision on purpose: the size is defined by this float arithmetic.
    const float exact =
        static_cast<float>(height) / static_cast<float>(width) * static_cast<float>(kThumbnailWidth);
    const float rounded = std::round(exact);  // half away from zero
    if (rounded < 1.0f) return 1;
    if (rounded >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(rounded);
}

namespace {

/// Output rows `first_row` … `end_row` - 1 of the box-scaled picture into `out`.
void box_scale_rows(const ports::RgbaPicture& picture, const AxisTaps& columns, const AxisTaps& rows,
                    std::uint32_t out_width, std::uint32_t first_row, std::uint32_t end_row,
                    std::uint8_t* out) {
    const std::size_t in_width = picture.width;
    // Rows first: each output row is a weighted sum of a few whole input rows (all four
    // channels, so the loop runs over contiguous bytes), then the columns of that sum.
    std::vector<float> sum(in_width * 4);
    for (std::uint32_t y = first_row; y < end_row; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (std::uint32_t k = 0; k < rows.count[y]; ++k) {
            const float weight = rows.weights[rows.offset[y] + k];
            const std::uint8_t* row = picture.pixels.data() + (rows.first[y] + k) * in_width * 4;
            for (std::size_t i = 0; i < in_width * 4; ++i) sum[i] += static_cast<float>(row[i]) * weight;
        }
        std::uint8_t* dst = out + static_cast<std::size_t>(y) * out_width * 3;
        for (std::uint32_t x = 0; x < out_width; ++x) {
            float r = 0, g = 0, b = 0;
            const float* weights = columns.weights.data() + columns.offset[x];
            const float* src = sum.data() + static_cast<std::size_t>(columns.first[x]) * 4;
            for (std::uint32_t k = 0; k < columns.count[x]; ++k, src += 4) {
                r += src[0] * weights[k];
                g += src[1] * weights[k];
                b += src[2] * weights[k];
            }
            dst[x * 3 + 0] = to_byte(r);
            dst[x * 3 + 1] = to_byte(g);
            dst[x * 3 + 2] = to_byte(b);
        }
    }
}

// Below this many input pixels a second thread costs more than it saves.
constexpr std::size_t kSplitPixels = std::size_t{1} << 20;

}  // namespace

std::vector<std::uint8_t> box_scale_rgb(const ports::RgbaPicture& picture, std::uint32_t out_width,
                                        std::uint32_t out_height) {
    const AxisTaps columns = axis_taps(picture.width, out_width);
    const AxisTaps rows = axis_taps(picture.height, out_height);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(out_width) * out_height * 3);
    // The scaler reads every byte of the frame once: on a large frame the work is split
    // by output rows over two cores. Each row is computed the same way either way.
    const bool split = out_height > 1 && std::thread::hardware_concurrency() > 1 &&
                       std::size_t{picture.width} * picture.height >= kSplitPixels;
    if (!split) {
        box_scale_rows(picture, columns, rows, out_width, 0, out_height, out.data());
        return out;
    }
    const std::uint32_t middle = out_height / 2;
    std::thread second;
    try {
        second = std::thread(
            [&] { box_scale_rows(picture, columns, rows, out_width, middle, out_height, out.data()); });
    } catch (const std::system_error&) {  // no thread to be had: all on this one
        box_scale_rows(picture, columns, rows, out_width, 0, out_height, out.data());
        return out;
    }
    box_scale_rows(picture, columns, rows, out_width, 0, middle, out.data());
    second.join();
    return out;
}

std::string base64(std::span<const std::uint8_t> bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) v |= std::uint32_t{bytes[i + 1]} << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> make_thumbnail(const ports::RgbaPicture& picture) {
    if (picture.width == 0 || picture.height == 0) return std::nullopt;
    if (picture.pixels.size() != std::uint64_t{picture.width} * picture.height * 4) return std::nullopt;
    const std::uint32_t height = thumbnail_height(picture.width, picture.height);
    if (height > kJpegMaxDimension) return std::nullopt;
    const auto jpeg = encode_jpeg(box_scale_rgb(picture, kThumbnailWidth, height), kThumbnailWidth, height);
    if (!jpeg) return std::nullopt;
    return "data:image/jpeg;base64," + base64(*jpeg);
}

}  // namespace zelvo::core::capture
