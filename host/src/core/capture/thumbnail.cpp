#include "core/capture/thumbnail.h"

#include <turbojpeg.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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
/// zeros. Written for the compiler to vectorise with whatever every processor of the
/// target has.
void weighted_row_sum_base(const std::uint8_t* const* rows, const float* weights, std::uint32_t count,
                           std::size_t n, float* sum) {
    for (std::size_t base = 0; base < n; base += kTileFloats) {
        const std::size_t len = std::min(kTileFloats, n - base);
        for (std::uint32_t k = 0; k < count; ++k)
            add_row(sum + base, rows[k] + base, weights[k], len, k == 0);
    }
}

using RowSum = void (*)(const std::uint8_t* const*, const float*, std::uint32_t, std::size_t, float*);

#if defined(__x86_64__) || defined(__i386__)
// The same sums with wider registers where the processor has them. The sums of a 64-byte
// strip of the row stay in registers while that strip of every input row is added in,
// so each input byte is loaded once and each sum stored once. The input rows are read
// side by side, a cache line each at a time, a few lines ahead asked for early: the
// frame is far larger than the caches, and the hardware alone does not fetch a dozen
// streams soon enough. Products and sums stay separate instructions (no fused
// multiply-add: it rounds once instead of twice), so every copy gives the same bits.

constexpr std::size_t kStripBytes = 64;
constexpr std::size_t kPrefetchBytes = 256;

__attribute__((target("avx2"))) inline __m256 widen8(const std::uint8_t* p) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

__attribute__((target("avx2"))) inline void prefetch_ahead(const std::uint8_t* p) {
    _mm_prefetch(reinterpret_cast<const char*>(p + kPrefetchBytes), _MM_HINT_T0);
}

/// Sums i … n - 1 eight at a time, then one at a time: what is left after the strips.
__attribute__((target("avx2"))) inline void row_sum_rest_avx2(const std::uint8_t* const* rows,
                                                              const float* weights, std::uint32_t count,
                                                              std::size_t i, std::size_t n, float* sum) {
    for (; i + 8 <= n; i += 8) {
        __m256 acc = _mm256_mul_ps(widen8(rows[0] + i), _mm256_set1_ps(weights[0]));
        for (std::uint32_t k = 1; k < count; ++k)
            acc = _mm256_add_ps(acc, _mm256_mul_ps(widen8(rows[k] + i), _mm256_set1_ps(weights[k])));
        _mm256_storeu_ps(sum + i, acc);
    }
    for (; i < n; ++i) {
        float acc = static_cast<float>(rows[0][i]) * weights[0];
        for (std::uint32_t k = 1; k < count; ++k) acc += static_cast<float>(rows[k][i]) * weights[k];
        sum[i] = acc;
    }
}

__attribute__((target("avx2"))) void weighted_row_sum_avx2(const std::uint8_t* const* rows,
                                                           const float* weights, std::uint32_t count,
                                                           std::size_t n, float* sum) {
    std::size_t i = 0;
    for (; i + kStripBytes <= n; i += kStripBytes) {
        __m256 acc[kStripBytes / 8];
        const __m256 w0 = _mm256_set1_ps(weights[0]);
        prefetch_ahead(rows[0] + i);
        for (std::size_t j = 0; j < kStripBytes / 8; ++j)
            acc[j] = _mm256_mul_ps(widen8(rows[0] + i + 8 * j), w0);
        for (std::uint32_t k = 1; k < count; ++k) {
            const __m256 w = _mm256_set1_ps(weights[k]);
            const std::uint8_t* row = rows[k] + i;
            prefetch_ahead(row);
            for (std::size_t j = 0; j < kStripBytes / 8; ++j)
                acc[j] = _mm256_add_ps(acc[j], _mm256_mul_ps(widen8(row + 8 * j), w));
        }
        for (std::size_t j = 0; j < kStripBytes / 8; ++j) _mm256_storeu_ps(sum + i + 8 * j, acc[j]);
    }
    row_sum_rest_avx2(rows, weights, count, i, n, sum);
}

// The zero-masked forms with every lane kept are the plain instructions; the unmasked
// intrinsics start from an undefined register, which this compiler warns about.
__attribute__((target("avx512f"))) inline __m512 widen16(const std::uint8_t* p) {
    constexpr __mmask16 kAll = 0xFFFF;
    return _mm512_maskz_cvtepi32_ps(
        kAll, _mm512_maskz_cvtepu8_epi32(kAll, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}

__attribute__((target("avx512f"))) void weighted_row_sum_avx512(const std::uint8_t* const* rows,
                                                                const float* weights, std::uint32_t count,
                                                                std::size_t n, float* sum) {
    std::size_t i = 0;
    for (; i + kStripBytes <= n; i += kStripBytes) {
        __m512 acc[kStripBytes / 16];
        const __m512 w0 = _mm512_set1_ps(weights[0]);
        prefetch_ahead(rows[0] + i);
        for (std::size_t j = 0; j < kStripBytes / 16; ++j)
            acc[j] = _mm512_mul_ps(widen16(rows[0] + i + 16 * j), w0);
        for (std::uint32_t k = 1; k < count; ++k) {
            const __m512 w = _mm512_set1_ps(weights[k]);
            const std::uint8_t* row = rows[k] + i;
            prefetch_ahead(row);
            for (std::size_t j = 0; j < kStripBytes / 16; ++j)
                acc[j] = _mm512_add_ps(acc[j], _mm512_mul_ps(widen16(row + 16 * j), w));
        }
        for (std::size_t j = 0; j < kStripBytes / 16; ++j) _mm512_storeu_ps(sum + i + 16 * j, acc[j]);
    }
    row_sum_rest_avx2(rows, weights, count, i, n, sum);
}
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

/// Two output rows (RGB) from the sums of their input rows, one after the other.
void sum_columns_pair(const float* sum_a, const float* sum_b, const AxisTaps& columns,
                      std::uint32_t out_width, std::uint8_t* dst_a, std::uint8_t* dst_b) {
    sum_columns(sum_a, columns, out_width, dst_a);
    sum_columns(sum_b, columns, out_width, dst_b);
}

using ColumnsPair = void (*)(const float*, const float*, const AxisTaps&, std::uint32_t, std::uint8_t*,
                             std::uint8_t*);

#if defined(__x86_64__) || defined(__i386__)
/// Output pixels x … x + N - 1 of two rows at once: the same pixel of both rows shares
/// its taps and weights, so one eight-lane register holds both (row a in the low half,
/// row b in the high half) and each lane still adds its own chain in order.
template <std::uint32_t N>
__attribute__((target("avx2"))) [[gnu::always_inline]] inline void column_pixels_pair(
    const float* sum_a, const float* sum_b, const AxisTaps& columns, std::uint32_t x, std::uint32_t count,
    std::uint8_t* dst_a, std::uint8_t* dst_b) {
    __m256 rgba[N];
    const float* weights[N];
    std::size_t src[N];
    for (std::uint32_t j = 0; j < N; ++j) {
        rgba[j] = _mm256_setzero_ps();
        weights[j] = columns.weights.data() + columns.offset[x + j];
        src[j] = static_cast<std::size_t>(columns.first[x + j]) * 4;
    }
    for (std::uint32_t k = 0; k < count; ++k)
        for (std::uint32_t j = 0; j < N; ++j) {
            const std::size_t at = src[j] + std::size_t{k} * 4;
            const __m256 pixels = _mm256_loadu2_m128(sum_b + at, sum_a + at);
            rgba[j] = _mm256_add_ps(rgba[j], _mm256_mul_ps(pixels, _mm256_set1_ps(weights[j][k])));
        }
    // The same rounding as to_byte, lane by lane: + 0.5, clamped, truncated.
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 top = _mm256_set1_ps(255.0f);
    for (std::uint32_t j = 0; j < N; ++j) {
        const __m256 clamped = _mm256_min_ps(_mm256_max_ps(_mm256_add_ps(rgba[j], half), zero), top);
        const __m256i words = _mm256_packus_epi32(_mm256_cvttps_epi32(clamped), _mm256_setzero_si256());
        const __m256i bytes = _mm256_packus_epi16(words, _mm256_setzero_si256());
        const auto a = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes)));
        const auto b = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
        std::memcpy(dst_a + (x + j) * 3, &a, 3);
        std::memcpy(dst_b + (x + j) * 3, &b, 3);
    }
}

__attribute__((target("avx2"))) void sum_columns_pair_avx2(const float* sum_a, const float* sum_b,
                                                           const AxisTaps& columns, std::uint32_t out_width,
                                                           std::uint8_t* dst_a, std::uint8_t* dst_b) {
    std::uint32_t x = 0;
    while (x < out_width) {
        const std::uint32_t count = columns.count[x];
        if (x + 4 <= out_width && columns.count[x + 1] == count && columns.count[x + 2] == count &&
            columns.count[x + 3] == count) {
            column_pixels_pair<4>(sum_a, sum_b, columns, x, count, dst_a, dst_b);
            x += 4;
        } else {
            column_pixels_pair<1>(sum_a, sum_b, columns, x, count, dst_a, dst_b);
            ++x;
        }
    }
}
#endif

/// One copy of the loops.
struct Kernels {
    RowSum row_sum = &weighted_row_sum_base;
    ColumnsPair columns_pair = &sum_columns_pair;
};

Kernels kernels_for(ScalerLoops loops) {
    Kernels kernels;
#if defined(__x86_64__) || defined(__i386__)
    if (loops == ScalerLoops::avx2 || loops == ScalerLoops::avx512) {
        kernels.row_sum = &weighted_row_sum_avx2;
        kernels.columns_pair = &sum_columns_pair_avx2;
    }
    if (loops == ScalerLoops::avx512) kernels.row_sum = &weighted_row_sum_avx512;
#else
    (void)loops;
#endif
    return kernels;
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
    Kernels kernels;
    /// The next output row no thread has taken yet.
    std::atomic<std::uint32_t> next_row{0};
};

// Output rows taken at a time: few enough that two threads end together, enough that
// taking them costs nothing; even, so that rows go through the columns in pairs.
constexpr std::uint32_t kRowsPerTake = 4;

/// Computes output rows until none is left. `sums` holds two input rows' worth of floats.
void box_scale_rows(ScaleJob& job, float* sums) {
    const Kernels& kernels = job.kernels;
    const ports::RgbaPicture& picture = job.picture;
    const std::size_t row_bytes = std::size_t{picture.width} * 4;
    float* const sum_a = sums;
    float* const sum_b = sums + row_bytes;
    std::vector<const std::uint8_t*> inputs;
    // Rows first: each output row is a weighted sum of a few whole input rows (all four
    // channels, so the loop runs over contiguous bytes), then the columns of that sum.
    const auto row_sum = [&](std::uint32_t y, float* sum) {
        const std::uint32_t count = job.rows.count[y];
        inputs.resize(count);
        for (std::uint32_t k = 0; k < count; ++k)
            inputs[k] = picture.pixels.data() + (std::size_t{job.rows.first[y]} + k) * row_bytes;
        kernels.row_sum(inputs.data(), job.rows.weights.data() + job.rows.offset[y], count, row_bytes, sum);
    };
    const auto dst = [&](std::uint32_t y) {
        return job.out + static_cast<std::size_t>(y) * job.out_width * 3;
    };
    for (;;) {
        const std::uint32_t from = job.next_row.fetch_add(kRowsPerTake, std::memory_order_relaxed);
        if (from >= job.out_height) return;
        const std::uint32_t to = std::min(job.out_height, from + kRowsPerTake);
        std::uint32_t y = from;
        for (; y + 2 <= to; y += 2) {
            row_sum(y, sum_a);
            row_sum(y + 1, sum_b);
            kernels.columns_pair(sum_a, sum_b, job.columns, job.out_width, dst(y), dst(y + 1));
        }
        if (y < to) {
            row_sum(y, sum_a);
            sum_columns(sum_a, job.columns, job.out_width, dst(y));
        }
    }
}

// Below this many input pixels a second thread costs more than it saves.
constexpr std::size_t kSplitPixels = std::size_t{1} << 20;

}  // namespace

std::vector<ScalerLoops> supported_scaler_loops() {
    std::vector<ScalerLoops> loops{ScalerLoops::plain};
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) loops.push_back(ScalerLoops::avx2);
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f"))
        loops.push_back(ScalerLoops::avx512);
#endif
    return loops;
}

std::vector<std::uint8_t> box_scale_rgb(const ports::RgbaPicture& picture, std::uint32_t out_width,
                                        std::uint32_t out_height) {
    static const ScalerLoops best = supported_scaler_loops().back();
    return box_scale_rgb(picture, out_width, out_height, best);
}

std::vector<std::uint8_t> box_scale_rgb(const ports::RgbaPicture& picture, std::uint32_t out_width,
                                        std::uint32_t out_height, ScalerLoops loops) {
    const AxisTaps columns = axis_taps(picture.width, out_width);
    const AxisTaps rows = axis_taps(picture.height, out_height);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(out_width) * out_height * 3);
    ScaleJob job{picture, columns, rows, out_width, out_height, out.data(), kernels_for(loops)};
    const std::size_t row_floats = std::size_t{picture.width} * 4;
    // The scaler reads every byte of the frame once: on a large frame a second thread takes
    // output rows as well. Rows are handed out a few at a time, so when the other core is
    // busy this one simply does more of them. Each row is computed the same way either way.
    const bool split = out_height > 1 && std::thread::hardware_concurrency() > 1 &&
                       std::size_t{picture.width} * picture.height >= kSplitPixels;
    // Two rows of sums per thread, left uninitialised: every float is written before it is read.
    const auto sums = std::make_unique_for_overwrite<float[]>(row_floats * 2 * (split ? 2 : 1));
    if (!split) {
        box_scale_rows(job, sums.get());
        return out;
    }
    std::thread second;
    try {
        second = std::thread([&job, sum = sums.get() + row_floats * 2] { box_scale_rows(job, sum); });
    } catch (const std::system_error&) {  // no thread to be had: all on this one
    }
    box_scale_rows(job, sums.get());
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
