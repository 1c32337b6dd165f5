#include "core/capture/thumbnail.h"

#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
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

// std::max and std::min rather than std::clamp: the same value, without branches.
std::uint8_t to_byte(float v) {
    return static_cast<std::uint8_t>(std::min(std::max(v + 0.5f, 0.0f), 255.0f));
}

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

/// Four floats handled as one (the RGBA of one pixel); plain arithmetic on it works lane
/// by lane, so each channel is computed exactly as it would be alone.
typedef float Lanes __attribute__((vector_size(16)));

// Tiles of the row sums small enough to stay in the first-level cache while the input
// rows of one output row are added into them.
constexpr std::size_t kTileFloats = 4096;

/// acc[i] = row[i] · w (`start`) or acc[i] += row[i] · w for i < n.
[[gnu::always_inline]] inline void add_row(float* __restrict acc, const std::uint8_t* __restrict row, float w,
                                           std::size_t n, bool start) {
    if (start)
        for (std::size_t i = 0; i < n; ++i) acc[i] = static_cast<float>(row[i]) * w;
    else
        for (std::size_t i = 0; i < n; ++i) acc[i] += static_cast<float>(row[i]) * w;
}

/// sum[i] = Σₖ rows[k][i] · weights[k] for i < n, added in the order of k. Every sum
/// starts from its first product (0 + x is x), so the result is the same as adding into
/// zeros. Written for the compiler to vectorise; inlined into each instruction set's
/// copy below.
[[gnu::always_inline]] inline void weighted_row_sum(const std::uint8_t* const* rows, const float* weights,
                                                    std::uint32_t count, std::size_t n, float* sum) {
    for (std::size_t base = 0; base < n; base += kTileFloats) {
        const std::size_t len = std::min(kTileFloats, n - base);
        for (std::uint32_t k = 0; k < count; ++k)
            add_row(sum + base, rows[k] + base, weights[k], len, k == 0);
    }
}

void weighted_row_sum_base(const std::uint8_t* const* rows, const float* weights, std::uint32_t count,
                           std::size_t n, float* sum) {
    weighted_row_sum(rows, weights, count, n, sum);
}

using RowSum = void (*)(const std::uint8_t* const*, const float*, std::uint32_t, std::size_t, float*);

#if defined(__x86_64__) || defined(__i386__)
// The same loop with eight lanes instead of four where the processor has them. Products
// and sums stay separate instructions (no fused multiply-add: it rounds once instead of
// twice), so both copies give the same bits.
__attribute__((target("avx2"))) void weighted_row_sum_avx2(const std::uint8_t* const* rows,
                                                           const float* weights, std::uint32_t count,
                                                           std::size_t n, float* sum) {
    weighted_row_sum(rows, weights, count, n, sum);
}

RowSum pick_row_sum() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? &weighted_row_sum_avx2 : &weighted_row_sum_base;
}
#else
RowSum pick_row_sum() { return &weighted_row_sum_base; }
#endif

/// Output pixels x … x + N - 1 of one row, which have `count` taps each, from the row
/// sums. Each pixel's sum is a chain of additions that must stay in order; N chains side
/// by side keep the adder busy while each waits for its previous result.
template <std::uint32_t N>
void column_pixels(const float* sum, const AxisTaps& columns, std::uint32_t x, std::uint32_t count,
                   std::uint8_t* dst) {
    Lanes rgba[N] = {};
    const float* weights[N];
    const float* src[N];
    for (std::uint32_t j = 0; j < N; ++j) {
        weights[j] = columns.weights.data() + columns.offset[x + j];
        src[j] = sum + static_cast<std::size_t>(columns.first[x + j]) * 4;
    }
    for (std::uint32_t k = 0; k < count; ++k)
        for (std::uint32_t j = 0; j < N; ++j) {
            Lanes pixel;
            std::memcpy(&pixel, src[j] + std::size_t{k} * 4, sizeof pixel);
            rgba[j] += pixel * weights[j][k];
        }
    for (std::uint32_t j = 0; j < N; ++j) {
        dst[(x + j) * 3 + 0] = to_byte(rgba[j][0]);
        dst[(x + j) * 3 + 1] = to_byte(rgba[j][1]);
        dst[(x + j) * 3 + 2] = to_byte(rgba[j][2]);
    }
}

/// One output row (RGB) from the sums of its input rows: each pixel a weighted sum of a
/// few summed pixels, four at a time where four neighbours have as many taps.
void sum_columns(const float* sum, const AxisTaps& columns, std::uint32_t out_width, std::uint8_t* dst) {
    std::uint32_t x = 0;
    while (x < out_width) {
        const std::uint32_t count = columns.count[x];
        if (x + 4 <= out_width && columns.count[x + 1] == count && columns.count[x + 2] == count &&
            columns.count[x + 3] == count) {
            column_pixels<4>(sum, columns, x, count, dst);
            x += 4;
        } else {
            column_pixels<1>(sum, columns, x, count, dst);
            ++x;
        }
    }
}

/// The scaling of one call: both axes' taps, the picture and the output, shared by the
/// threads that compute its rows.
struct ScaleJob {
    const ports::RgbaPicture& picture;
    const AxisTaps& columns;
    const AxisTaps& rows;
    std::uint32_t out_width;
    std::uint32_t out_height;
    std::uint8_t* out;
    /// The next output row no thread has taken yet.
    std::atomic<std::uint32_t> next_row{0};
};

// Output rows taken at a time: few enough that two threads end together, enough that
// taking them costs nothing.
constexpr std::uint32_t kRowsPerTake = 4;

/// Computes output rows until none is left. `sum` holds one input row's worth of floats.
void box_scale_rows(ScaleJob& job, float* sum) {
    static const RowSum row_sum = pick_row_sum();
    const ports::RgbaPicture& picture = job.picture;
    const std::size_t row_bytes = std::size_t{picture.width} * 4;
    std::vector<const std::uint8_t*> inputs;
    for (;;) {
        const std::uint32_t from = job.next_row.fetch_add(kRowsPerTake, std::memory_order_relaxed);
        if (from >= job.out_height) return;
        const std::uint32_t to = std::min(job.out_height, from + kRowsPerTake);
        for (std::uint32_t y = from; y < to; ++y) {
            // Rows first: each output row is a weighted sum of a few whole input rows (all
            // four channels, so the loop runs over contiguous bytes), then the columns of that sum.
            const std::uint32_t count = job.rows.count[y];
            inputs.resize(count);
            for (std::uint32_t k = 0; k < count; ++k)
                inputs[k] = picture.pixels.data() + (std::size_t{job.rows.first[y]} + k) * row_bytes;
            row_sum(inputs.data(), job.rows.weights.data() + job.rows.offset[y], count, row_bytes, sum);

            sum_columns(sum, job.columns, job.out_width,
                        job.out + static_cast<std::size_t>(y) * job.out_width * 3);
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
    ScaleJob job{picture, columns, rows, out_width, out_height, out.data()};
    const std::size_t row_floats = std::size_t{picture.width} * 4;
    // The scaler reads every byte of the frame once: on a large frame a second thread takes
    // output rows as well. Rows are handed out a few at a time, so when the other core is
    // busy this one simply does more of them. Each row is computed the same way either way.
    const bool split = out_height > 1 && std::thread::hardware_concurrency() > 1 &&
                       std::size_t{picture.width} * picture.height >= kSplitPixels;
    std::vector<float> sums(row_floats * (split ? 2 : 1));
    if (!split) {
        box_scale_rows(job, sums.data());
        return out;
    }
    std::thread second;
    try {
        second = std::thread([&job, sum = sums.data() + row_floats] { box_scale_rows(job, sum); });
    } catch (const std::system_error&) {  // no thread to be had: all on this one
    }
    box_scale_rows(job, sums.data());
    if (second.joinable()) second.join();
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
