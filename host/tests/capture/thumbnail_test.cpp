#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "capture/capture_fakes.h"
#include "core/capture/thumbnail.h"

using zelvo::core::capture::base64;
using zelvo::core::capture::box_scale_rgb;
using zelvo::core::capture::make_thumbnail;
using zelvo::core::capture::thumbnail_height;
using zelvo::ports::RgbaPicture;
using zelvo::test::solid_picture;

namespace {

constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

/// Blocks of solid colours that do not line up with the output grid, alpha varying.
RgbaPicture blocks(std::uint32_t width, std::uint32_t height, std::uint32_t block, bool mid_range = false) {
    RgbaPicture picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t bx = x / block, by = y / block;
            auto* p = &picture.pixels[(std::size_t{y} * width + x) * 4];
            p[0] = static_cast<std::uint8_t>((bx * 97 + by * 31) % 256);
            p[1] = static_cast<std::uint8_t>((bx * 13 + by * 151) % 256);
            p[2] = static_cast<std::uint8_t>(((bx + by) % 2) * 255);
            if (mid_range) {  // away from 0 and 255, where JPEG's colour conversion clips
                for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(40 + p[c] * 175 / 255);
            }
            p[3] = static_cast<std::uint8_t>((x * 7) % 256);  // must not matter
        }
    return picture;
}

/// Bytes from a fixed pseudo-random sequence.
RgbaPicture noise(std::uint32_t width, std::uint32_t height) {
    RgbaPicture picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    std::uint32_t state = 2463534242u;
    for (auto& byte : picture.pixels) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return picture;
}

/// Area averaging written the slow, obvious way: each output pixel integrates the input
/// over its own rectangle in real coordinates.
std::vector<double> reference_box(const RgbaPicture& in, std::uint32_t out_w, std::uint32_t out_h) {
    std::vector<double> out(std::size_t{out_w} * out_h * 3);
    const double sx = double(in.width) / out_w, sy = double(in.height) / out_h;
    for (std::uint32_t oy = 0; oy < out_h; ++oy)
        for (std::uint32_t ox = 0; ox < out_w; ++ox) {
            const double x0 = ox * sx, x1 = (ox + 1) * sx, y0 = oy * sy, y1 = (oy + 1) * sy;
            double sum[3] = {0, 0, 0};
            for (auto y = std::uint32_t(y0); y < std::min<double>(y1, in.height); ++y)
                for (auto x = std::uint32_t(x0); x < std::min<double>(x1, in.width); ++x) {
                    const double area = (std::min<double>(x + 1, x1) - std::max<double>(x, x0)) *
                                        (std::min<double>(y + 1, y1) - std::max<double>(y, y0));
                    if (area <= 0) continue;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += area * in.pixels[(std::size_t{y} * in.width + x) * 4 + c];
                }
            for (int c = 0; c < 3; ++c) out[(std::size_t{oy} * out_w + ox) * 3 + c] = sum[c] / (sx * sy);
        }
    return out;
}

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

std::optional<Decoded> decode_data_url(const std::string& url) {
    const std::string prefix = "data:image/jpeg;base64,";
    if (!url.starts_with(prefix)) return std::nullopt;
    std::vector<std::uint8_t> jpeg;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : url.substr(prefix.size())) {
        if (c == '=') break;
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(alphabet, c);
        if (!at || c == '\0') return std::nullopt;
        acc = (acc << 6) | std::uint32_t(at - alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            jpeg.push_back(std::uint8_t((acc >> bits) & 0xFF));
        }
    }
    tjhandle tj = tjInitDecompress();
    Decoded d;
    int subsampling = 0, colorspace = 0;
    bool ok = tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &d.width, &d.height, &subsampling,
                                  &colorspace) == 0;
    if (ok) {
        d.rgb.resize(std::size_t(d.width) * std::size_t(d.height) * 3);
        ok =
            tjDecompress2(tj, jpeg.data(), jpeg.size(), d.rgb.data(), d.width, 0, d.height, TJPF_RGB, 0) == 0;
    }
    tjDestroy(tj);
    if (!ok) return std::nullopt;
    return d;
}

/// The largest difference between the means of `block` × `block` squares of two RGB pictures.
double worst_block_mean_difference(const std::vector<std::uint8_t>& got, const std::vector<double>& want,
                                   std::uint32_t width, std::uint32_t height, std::uint32_t block) {
    double worst = 0;
    for (std::uint32_t by = 0; by + block <= height; by += block)
        for (std::uint32_t bx = 0; bx + block <= width; bx += block)
            for (int c = 0; c < 3; ++c) {
                double a = 0, b = 0;
                for (std::uint32_t y = by; y < by + block; ++y)
                    for (std::uint32_t x = bx; x < bx + block; ++x) {
                        a += got[(std::size_t{y} * width + x) * 3 + c];
                        b += want[(std::size_t{y} * width + x) * 3 + c];
                    }
                worst = std::max(worst, std::abs(a - b) / (block * block));
            }
    return worst;
}

}  // namespace

TEST(Thumbnail, HeightFollowsSinglePrecisionArithmetic) {
    struct Case {
        std::uint32_t width, height, expected;
    };
    const std::vector<Case> cases{
        {1920, 1080, 180},
        {3840, 2160, 180},
        {1280, 1024, 256},
        {100, 10, 32},
        {10, 1000, 32000},
        {320, 320, 320},
        {3, 1, 107},                 // 106.67
        {640, 1, 1},                 // 0.5 rounds away from zero
        {1280, 1, 1},                // 0.25 → 0, then at least 1
        {kMax, 1, 1},                // tiny, at least 1
        {1, kMax, kMax},             // beyond 32 bits: saturates
        {1, 13421772, 4294967040u},  // the largest float below 2^32
        {1, 13421773, kMax},         // 4,294,967,360 is 2^32 in single precision: saturates
    };
    for (const auto& c : cases)
        EXPECT_EQ(thumbnail_height(c.width, c.height), c.expected) << c.width << " × " << c.height;
}

TEST(Thumbnail, EncodesA320PixelWideJpegOrNothing) {
    struct Case {
        std::uint32_t width, height;
        int expected_height;  // 0: no thumbnail
    };
    const std::vector<Case> cases{
        {1920, 1080, 180},
        {100, 10, 32},
        {10, 1000, 32000},
        {1, 1, 320},
        // 320 × 96,000 is beyond what JPEG can hold: encoding fails, so no thumbnail.
        {1, 300, 0},
        {0, 10, 0},
        {10, 0, 0},
        {0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto url = make_thumbnail(solid_picture(c.width, c.height));
        ASSERT_EQ(url.has_value(), c.expected_height != 0) << c.width << " × " << c.height;
        if (!url) continue;
        const auto decoded = decode_data_url(*url);
        ASSERT_TRUE(decoded) << c.width << " × " << c.height;
        EXPECT_EQ(decoded->width, 320);
        EXPECT_EQ(decoded->height, c.expected_height);
        EXPECT_EQ(url->size() % 4, std::string("data:image/jpeg;base64,").size() % 4) << "padded Base64";
    }
    // A picture whose pixel buffer does not match its size is refused, not read past its end.
    auto short_buffer = solid_picture(64, 64);
    short_buffer.pixels.resize(100);
    EXPECT_FALSE(make_thumbnail(short_buffer));
}

TEST(Thumbnail, AveragesAreasWhenShrinkingAndEnlarging) {
    struct Case {
        std::uint32_t width, height, block, out_width, out_height;
    };
    const std::vector<Case> cases{
        {1000, 563, 37, 320, 180},  // shrink by a fraction
        {960, 540, 48, 320, 180},   // shrink by exactly 3
        {100, 10, 7, 320, 32},      // enlarge
        {37, 23, 5, 320, 199},      // enlarge by a fraction
        {1000, 7, 9, 320, 2},       // shrink one way, keep the other
        {7, 1000, 3, 320, 2},       // enlarge one way, shrink the other
        {1600, 901, 41, 320, 181},  // large enough to be split over two threads, odd rows
    };
    for (const auto& c : cases) {
        const auto picture = blocks(c.width, c.height, c.block);
        const auto got = box_scale_rgb(picture, c.out_width, c.out_height);
        const auto want = reference_box(picture, c.out_width, c.out_height);
        ASSERT_EQ(got.size(), want.size());
        double worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
        EXPECT_LE(worst, 0.51) << c.width << " × " << c.height << " → " << c.out_width << " × "
                               << c.out_height;
    }
}

/// The scaler's arithmetic in its plainest form: single precision, each weight
/// overlap ÷ input size, each output channel the input rows' weighted sums added in order
/// and then the columns', rounded half up. The scaler's vector loops, tiles and threads
/// must give exactly these bytes, so a thumbnail does not depend on the processor it was
/// made on or on how its rows were shared out.
std::vector<std::uint8_t> plain_single_precision_box(const RgbaPicture& in, std::uint32_t out_w,
                                                     std::uint32_t out_h) {
    struct Tap {
        std::uint32_t index;
        float weight;
    };
    const auto taps = [](std::uint64_t n, std::uint64_t m) {
        std::vector<std::vector<Tap>> all(m);
        for (std::uint64_t o = 0; o < m; ++o)
            for (std::uint64_t i = o * n / m; i <= ((o + 1) * n - 1) / m; ++i) {
                const std::uint64_t overlap = std::min((i + 1) * m, (o + 1) * n) - std::max(i * m, o * n);
                all[o].push_back({std::uint32_t(i), float(double(overlap) / double(n))});
            }
        return all;
    };
    const auto columns = taps(in.width, out_w), rows = taps(in.height, out_h);
    std::vector<std::uint8_t> out(std::size_t{out_w} * out_h * 3);
    std::vector<float> sum(std::size_t{in.width} * 4);
    for (std::uint32_t y = 0; y < out_h; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (const auto& row : rows[y])
            for (std::size_t i = 0; i < sum.size(); ++i)
                sum[i] += float(in.pixels[std::size_t{row.index} * in.width * 4 + i]) * row.weight;
        for (std::uint32_t x = 0; x < out_w; ++x)
            for (int c = 0; c < 3; ++c) {
                float v = 0;
                for (const auto& column : columns[x])
                    v += sum[std::size_t{column.index} * 4 + c] * column.weight;
                out[(std::size_t{y} * out_w + x) * 3 + c] = std::uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f));
            }
    }
    return out;
}

TEST(Thumbnail, ScalesToTheSameBitsAsThePlainLoop) {
    struct Case {
        std::uint32_t width, height, block, out_width, out_height;  // block 0: noise
    };
    const std::vector<Case> cases{
        {3840, 2160, 0, 320, 180},  // a 4K screen: rows wider than one tile of sums, two threads
        {1100, 700, 13, 320, 204},  // a row's sums just over one tile
        {1000, 563, 0, 320, 180},   // neighbours with different numbers of taps
        {37, 23, 5, 321, 199},      // enlarge; an odd width leaves single pixels at the end
        {1600, 901, 41, 320, 181},  // split over two threads, odd rows
        {5, 3000, 1, 3, 2},         // narrower than a vector, many rows per output row
    };
    for (const auto& c : cases) {
        // Noise puts many averages next to a rounding boundary, where adding in another
        // order or fusing a multiply into an add changes a byte.
        const auto picture = c.block == 0 ? noise(c.width, c.height) : blocks(c.width, c.height, c.block);
        const auto got = box_scale_rgb(picture, c.out_width, c.out_height);
        const auto want = plain_single_precision_box(picture, c.out_width, c.out_height);
        ASSERT_EQ(got.size(), want.size());
        const auto differs = std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
        EXPECT_EQ(differs, std::ssize(got)) << "first different byte of " << c.width << " × " << c.height
                                            << " → " << c.out_width << " × " << c.out_height;
    }
}

TEST(Thumbnail, JpegKeepsTheAveragedColoursAndDropsAlpha) {
    // The encoded picture is the scaled one: blocks of colour that come out about 16 px
    // wide, compared by the means of JPEG's own 16 × 16 units (the scaler itself is
    // checked exactly above). Swapped channels, a mirrored or shifted picture or a wrong
    // row length would be off by tens.
    for (const auto& [w, h, block] : {std::tuple{1600u, 900u, 75u}, std::tuple{200u, 120u, 11u}}) {
        const auto picture = blocks(w, h, block, true);
        const auto url = make_thumbnail(picture);
        ASSERT_TRUE(url);
        const auto decoded = decode_data_url(*url);
        ASSERT_TRUE(decoded);
        const auto want = reference_box(picture, 320, thumbnail_height(w, h));
        EXPECT_LT(worst_block_mean_difference(decoded->rgb, want, 320, std::uint32_t(decoded->height), 16),
                  10.0)
            << w << " × " << h;
    }
    // Fully transparent pixels keep their colour: no blending towards black.
    auto clear = solid_picture(640, 360, 250, 30, 30);
    for (std::size_t i = 3; i < clear.pixels.size(); i += 4) clear.pixels[i] = 0;
    const auto decoded = decode_data_url(*make_thumbnail(clear));
    ASSERT_TRUE(decoded);
    EXPECT_NEAR(decoded->rgb[(90 * 320 + 160) * 3 + 0], 250, 4);
    EXPECT_NEAR(decoded->rgb[(90 * 320 + 160) * 3 + 1], 30, 4);
}

TEST(Thumbnail, Base64IsTheStandardPaddedAlphabet) {
    const std::vector<std::pair<std::string, std::string>> vectors{
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF\xBF", "+/+/"},
    };
    for (const auto& [plain, encoded] : vectors) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(plain.data());
        EXPECT_EQ(base64({bytes, plain.size()}), encoded) << plain;
    }
}
