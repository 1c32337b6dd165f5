#include "auth/argon2.h"

#include <sodium.h>
#include <sys/mman.h>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>

namespace zelvo::auth {
namespace {

static_assert(std::endian::native == std::endian::little, "blocks are read as little-endian words");

constexpr std::uint32_t kVersion = 0x13;
constexpr std::uint32_t kType = 2;  // Argon2id
constexpr std::uint32_t kSlices = 4;
constexpr std::uint32_t kAddressesPerBlock = 128;
/// Blocks filled between two calls of the pause point: a few dozen microseconds.
constexpr std::uint32_t kBlocksPerPause = 32;

struct alignas(64) Block {
    std::uint64_t v[128];
};
static_assert(sizeof(Block) == 1024);

void put32(std::uint8_t* out, std::uint32_t value) { std::memcpy(out, &value, 4); }

/// BLAKE2b with a digest of `out_len` bytes (16 to 64) of the concatenated parts.
template <typename... Parts>
void blake2b(std::uint8_t* out, std::size_t out_len, const Parts&... parts) {
    crypto_generichash_blake2b_state state;
    crypto_generichash_blake2b_init(&state, nullptr, 0, out_len);
    (crypto_generichash_blake2b_update(&state, parts.data(), parts.size()), ...);
    crypto_generichash_blake2b_final(&state, out, out_len);
}

using Bytes = std::span<const std::uint8_t>;

/// The variable-length hash H' of Argon2: `out_len` bytes from 64-byte BLAKE2b steps.
void blake2b_long(std::uint8_t* out, std::size_t out_len, Bytes in) {
    std::uint8_t length[4];
    put32(length, static_cast<std::uint32_t>(out_len));
    if (out_len <= crypto_generichash_blake2b_BYTES_MAX) {
        blake2b(out, out_len, Bytes(length), in);
        return;
    }
    std::uint8_t v[64];
    blake2b(v, sizeof v, Bytes(length), in);
    std::memcpy(out, v, 32);
    out += 32;
    std::size_t left = out_len - 32;
    while (left > 64) {
        blake2b(v, sizeof v, Bytes(v));
        std::memcpy(out, v, 32);
        out += 32;
        left -= 32;
    }
    blake2b(out, left, Bytes(v));
    sodium_memzero(v, sizeof v);
}

#if defined(__SSE2__)
// Two words to a register: the four mixes of each half-round run two at a time. SSE2 is
// every x86-64 machine's (a 19 MiB hash: about 21 ms here, against 25 ms in plain 64-bit
// code).
using Pair = __m128i;

inline Pair bla_mka(Pair x, Pair y) {
    Pair product = _mm_mul_epu32(x, y);  // the low halves' product, in each word
    return _mm_add_epi64(_mm_add_epi64(x, y), _mm_add_epi64(product, product));
}
inline Pair rotr32(Pair x) { return _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)); }
inline Pair rotr24(Pair x) { return _mm_or_si128(_mm_srli_epi64(x, 24), _mm_slli_epi64(x, 40)); }
inline Pair rotr16(Pair x) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(0, 3, 2, 1)), _MM_SHUFFLE(0, 3, 2, 1));
}
inline Pair rotr63(Pair x) { return _mm_or_si128(_mm_srli_epi64(x, 63), _mm_add_epi64(x, x)); }

inline void mix(Pair& a, Pair& b, Pair& c, Pair& d) {
    a = bla_mka(a, b);
    d = rotr32(_mm_xor_si128(d, a));
    c = bla_mka(c, d);
    b = rotr24(_mm_xor_si128(b, c));
    a = bla_mka(a, b);
    d = rotr16(_mm_xor_si128(d, a));
    c = bla_mka(c, d);
    b = rotr63(_mm_xor_si128(b, c));
}

/// (x.high, y.low)
inline Pair join(Pair x, Pair y) { return _mm_unpacklo_epi64(_mm_unpackhi_epi64(x, x), y); }

/// One round of the permutation over 16 words held as eight pairs: (v0,v1) (v2,v3) in
/// a0 a1, (v4,v5) (v6,v7) in b0 b1, and so on.
inline void round(Pair& a0, Pair& a1, Pair& b0, Pair& b1, Pair& c0, Pair& c1, Pair& d0, Pair& d1) {
    mix(a0, b0, c0, d0);
    mix(a1, b1, c1, d1);
    // The diagonals: (v0,v5,v10,v15) (v1,v6,v11,v12) (v2,v7,v8,v13) (v3,v4,v9,v14).
    Pair e0 = join(b0, b1), e1 = join(b1, b0), f0 = join(d1, d0), f1 = join(d0, d1);
    mix(a0, e0, c1, f0);
    mix(a1, e1, c0, f1);
    b0 = join(e1, e0);
    b1 = join(e0, e1);
    d0 = join(f0, f1);
    d1 = join(f1, f0);
}

void permute(Block& block) {
    auto* r = reinterpret_cast<Pair*>(block.v);
    for (int row = 0; row < 8; ++row) {
        Pair* q = r + 8 * row;
        round(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
    }
    for (int col = 0; col < 8; ++col)
        round(r[col], r[col + 8], r[col + 16], r[col + 24], r[col + 32], r[col + 40], r[col + 48],
              r[col + 56]);
}
#else
inline std::uint64_t bla_mka(std::uint64_t x, std::uint64_t y) {
    constexpr std::uint64_t low = 0xFFFFFFFF;
    return x + y + 2 * ((x & low) * (y & low));
}

inline void mix(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c, std::uint64_t& d) {
    a = bla_mka(a, b);
    d = std::rotr(d ^ a, 32);
    c = bla_mka(c, d);
    b = std::rotr(b ^ c, 24);
    a = bla_mka(a, b);
    d = std::rotr(d ^ a, 16);
    c = bla_mka(c, d);
    b = std::rotr(b ^ c, 63);
}

/// One round of the permutation over 16 words, given by their indices in `v`.
inline void round(std::uint64_t* v, const std::uint32_t (&i)[16]) {
    mix(v[i[0]], v[i[4]], v[i[8]], v[i[12]]);
    mix(v[i[1]], v[i[5]], v[i[9]], v[i[13]]);
    mix(v[i[2]], v[i[6]], v[i[10]], v[i[14]]);
    mix(v[i[3]], v[i[7]], v[i[11]], v[i[15]]);
    mix(v[i[0]], v[i[5]], v[i[10]], v[i[15]]);
    mix(v[i[1]], v[i[6]], v[i[11]], v[i[12]]);
    mix(v[i[2]], v[i[7]], v[i[8]], v[i[13]]);
    mix(v[i[3]], v[i[4]], v[i[9]], v[i[14]]);
}

void permute(Block& block) {
    for (std::uint32_t row = 0; row < 8; ++row) {
        std::uint32_t b = 16 * row;
        round(block.v, {b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7, b + 8, b + 9, b + 10, b + 11,
                        b + 12, b + 13, b + 14, b + 15});
    }
    for (std::uint32_t col = 0; col < 8; ++col) {
        std::uint32_t b = 2 * col;
        round(block.v, {b, b + 1, b + 16, b + 17, b + 32, b + 33, b + 48, b + 49, b + 64, b + 65, b + 80,
                        b + 81, b + 96, b + 97, b + 112, b + 113});
    }
}
#endif

#if defined(__x86_64__)
// Four words to a register where the processor has AVX2 (chosen when the program runs):
// about 15 ms, as fast as libsodium.
#define ZELVO_AVX2 __attribute__((target("avx2"))) inline
using Quad = __m256i;

ZELVO_AVX2 Quad bla_mka4(Quad x, Quad y) {
    Quad product = _mm256_mul_epu32(x, y);
    return _mm256_add_epi64(_mm256_add_epi64(x, y), _mm256_add_epi64(product, product));
}
ZELVO_AVX2 Quad rotr32x4(Quad x) { return _mm256_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)); }
ZELVO_AVX2 Quad rotr24x4(Quad x) {
    const Quad bytes = _mm256_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10, 3, 4, 5, 6, 7,
                                        0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10);
    return _mm256_shuffle_epi8(x, bytes);
}
ZELVO_AVX2 Quad rotr16x4(Quad x) {
    const Quad bytes = _mm256_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9, 2, 3, 4, 5, 6,
                                        7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9);
    return _mm256_shuffle_epi8(x, bytes);
}
ZELVO_AVX2 Quad rotr63x4(Quad x) { return _mm256_or_si256(_mm256_srli_epi64(x, 63), _mm256_add_epi64(x, x)); }

ZELVO_AVX2 void mix4(Quad& a, Quad& b, Quad& c, Quad& d) {
    a = bla_mka4(a, b);
    d = rotr32x4(_mm256_xor_si256(d, a));
    c = bla_mka4(c, d);
    b = rotr24x4(_mm256_xor_si256(b, c));
    a = bla_mka4(a, b);
    d = rotr16x4(_mm256_xor_si256(d, a));
    c = bla_mka4(c, d);
    b = rotr63x4(_mm256_xor_si256(b, c));
}

/// One round over (v0..v3) (v4..v7) (v8..v11) (v12..v15).
ZELVO_AVX2 void round4(Quad& a, Quad& b, Quad& c, Quad& d) {
    mix4(a, b, c, d);
    // The diagonals: (v5,v6,v7,v4) (v10,v11,v8,v9) (v15,v12,v13,v14) under (v0..v3).
    b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(0, 3, 2, 1));
    c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
    d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(2, 1, 0, 3));
    mix4(a, b, c, d);
    b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(2, 1, 0, 3));
    c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
    d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(0, 3, 2, 1));
}

__attribute__((target("avx2"))) void permute_avx2(Block& block) {
    auto* r = reinterpret_cast<Quad*>(block.v);
    for (int row = 0; row < 8; ++row) {
        Quad a = _mm256_load_si256(r + 4 * row), b = _mm256_load_si256(r + 4 * row + 1),
             c = _mm256_load_si256(r + 4 * row + 2), d = _mm256_load_si256(r + 4 * row + 3);
        round4(a, b, c, d);
        _mm256_store_si256(r + 4 * row, a);
        _mm256_store_si256(r + 4 * row + 1, b);
        _mm256_store_si256(r + 4 * row + 2, c);
        _mm256_store_si256(r + 4 * row + 3, d);
    }
    // Columns 2j and 2j+1 are the low and the high halves of the same eight registers.
    for (int j = 0; j < 4; ++j) {
        Quad q[8];
        for (int k = 0; k < 8; ++k) q[k] = _mm256_load_si256(r + j + 4 * k);
        Quad even[4], odd[4];
        for (int k = 0; k < 4; ++k) {
            even[k] = _mm256_permute2x128_si256(q[2 * k], q[2 * k + 1], 0x20);
            odd[k] = _mm256_permute2x128_si256(q[2 * k], q[2 * k + 1], 0x31);
        }
        round4(even[0], even[1], even[2], even[3]);
        round4(odd[0], odd[1], odd[2], odd[3]);
        for (int k = 0; k < 4; ++k) {
            _mm256_store_si256(r + j + 8 * k, _mm256_permute2x128_si256(even[k], odd[k], 0x20));
            _mm256_store_si256(r + j + 8 * k + 4, _mm256_permute2x128_si256(even[k], odd[k], 0x31));
        }
    }
}
#undef ZELVO_AVX2

bool has_avx2() {
    __builtin_cpu_init();  // this may run before the library's own constructor has
    return __builtin_cpu_supports("avx2") != 0;
}
std::atomic<bool> avx2{has_avx2()};
#endif

/// The compression G: `next` = P(prev ^ ref) ^ prev ^ ref, or that XORed into `next`
/// (passes after the first). `next` may be `ref`.
void fill_block(const Block& prev, const Block& ref, Block& next, bool with_xor) {
    Block r, keep;
    for (int k = 0; k < 128; ++k) r.v[k] = ref.v[k] ^ prev.v[k];
    keep = r;
    if (with_xor)
        for (int k = 0; k < 128; ++k) keep.v[k] ^= next.v[k];
#if defined(__x86_64__)
    if (avx2.load(std::memory_order_relaxed))
        permute_avx2(r);
    else
#endif
        permute(r);
    for (int k = 0; k < 128; ++k) next.v[k] = keep.v[k] ^ r.v[k];
}

/// The memory of one hash, mapped for it alone and given back whole: the kernel zeroes
/// pages before anyone else gets them, and no allocator keeps 19 MiB around afterwards.
class Memory {
public:
    explicit Memory(std::size_t blocks) : bytes_(blocks * sizeof(Block)) {
        void* p = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        // Fewer page faults where the kernel has large pages to give.
        (void)::madvise(p, bytes_, MADV_HUGEPAGE);
        blocks_ = static_cast<Block*>(p);
    }
    ~Memory() { ::munmap(blocks_, bytes_); }
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;
    Block& operator[](std::size_t k) { return blocks_[k]; }

private:
    std::size_t bytes_;
    Block* blocks_;
};

struct Filler {
    Memory& memory;
    std::uint32_t passes;
    std::uint32_t lane_length;  ///< blocks, the whole memory with one lane
    std::uint32_t segment_length;
    const PausePoint& pause;
    std::uint32_t since_pause = 0;

    /// Where the block at `index` of a segment takes its reference from (one lane).
    [[nodiscard]] std::uint32_t reference(std::uint32_t pass, std::uint32_t slice, std::uint32_t index,
                                          std::uint32_t random) const {
        std::uint32_t area =
            pass == 0 ? slice * segment_length + index - 1 : lane_length - segment_length + index - 1;
        std::uint64_t x = random;
        x = (x * x) >> 32;
        std::uint64_t relative = area - 1 - ((area * x) >> 32);
        std::uint64_t start = (pass == 0 || slice == kSlices - 1) ? 0 : (slice + 1) * segment_length;
        return static_cast<std::uint32_t>((start + relative) % lane_length);
    }

    void segment(std::uint32_t pass, std::uint32_t slice) {
        // The first half of the first pass picks its references from a counter, not from
        // the data (the "i" in Argon2id): side channels learn nothing of the password there.
        bool independent = pass == 0 && slice < 2;
        Block zero{}, input{}, addresses{};
        auto next_addresses = [&] {
            ++input.v[6];
            fill_block(zero, input, addresses, false);
            fill_block(zero, addresses, addresses, false);
        };
        if (independent) {
            input.v[0] = pass;
            input.v[1] = 0;  // the lane
            input.v[2] = slice;
            input.v[3] = lane_length;
            input.v[4] = passes;
            input.v[5] = kType;
        }
        std::uint32_t first = 0;
        if (pass == 0 && slice == 0) {
            first = 2;  // the two blocks made from the initial hash
            if (independent) next_addresses();
        }
        std::uint32_t current = slice * segment_length + first;
        std::uint32_t previous = current == 0 ? lane_length - 1 : current - 1;
        for (std::uint32_t index = first; index < segment_length;
             ++index, ++current, previous = current - 1) {
            std::uint64_t random;
            if (independent) {
                if (index % kAddressesPerBlock == 0) next_addresses();
                random = addresses.v[index % kAddressesPerBlock];
            } else {
                random = memory[previous].v[0];
            }
            auto ref = reference(pass, slice, index, static_cast<std::uint32_t>(random));
            fill_block(memory[previous], memory[ref], memory[current], pass != 0);
            if (pause && ++since_pause == kBlocksPerPause) {
                since_pause = 0;
                pause();
            }
        }
    }
};

}  // namespace

bool argon2id_wide(bool allowed) {
#if defined(__x86_64__)
    bool can = allowed && has_avx2();
    avx2.store(can, std::memory_order_relaxed);
    return can;
#else
    (void)allowed;
    return false;
#endif
}

void argon2id(std::span<std::uint8_t> out, std::string_view password, std::span<const std::uint8_t> salt,
              std::uint32_t passes, std::uint32_t memory_kib, const PausePoint& pause) {
    if (out.size() < crypto_generichash_blake2b_BYTES_MIN || out.size() > 0xFFFFFFFFu || passes < 1 ||
        memory_kib < 2 * kSlices || password.size() > 0xFFFFFFFFu || salt.size() > 0xFFFFFFFFu)
        throw std::invalid_argument("argon2id parameters out of range");
    std::uint32_t segment_length = memory_kib / kSlices;
    std::uint32_t lane_length = segment_length * kSlices;

    // The initial hash of every parameter and input.
    std::uint8_t head[6 * 4], password_length[4], salt_length[4], empty[8] = {};
    put32(head, 1);  // lanes
    put32(head + 4, static_cast<std::uint32_t>(out.size()));
    put32(head + 8, memory_kib);
    put32(head + 12, passes);
    put32(head + 16, kVersion);
    put32(head + 20, kType);
    put32(password_length, static_cast<std::uint32_t>(password.size()));
    put32(salt_length, static_cast<std::uint32_t>(salt.size()));
    std::uint8_t seed[64 + 8];
    blake2b(seed, 64, Bytes(head), Bytes(password_length),
            Bytes(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()),
            Bytes(salt_length), salt, Bytes(empty, 4) /* no secret */,
            Bytes(empty + 4, 4) /* no associated data */);

    Memory memory(lane_length);
    std::uint8_t bytes[sizeof(Block)];
    for (std::uint32_t k = 0; k < 2; ++k) {
        put32(seed + 64, k);
        put32(seed + 68, 0);  // the lane
        blake2b_long(bytes, sizeof bytes, Bytes(seed));
        std::memcpy(memory[k].v, bytes, sizeof bytes);
    }
    sodium_memzero(seed, sizeof seed);

    if (pause) pause();
    Filler filler{memory, passes, lane_length, segment_length, pause};
    for (std::uint32_t pass = 0; pass < passes; ++pass)
        for (std::uint32_t slice = 0; slice < kSlices; ++slice) filler.segment(pass, slice);

    std::memcpy(bytes, memory[lane_length - 1].v, sizeof bytes);
    blake2b_long(out.data(), out.size(), Bytes(bytes));
    sodium_memzero(bytes, sizeof bytes);
}

}  // namespace zelvo::auth
