// What realtime clients may send: masked frames read without keeping data messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "realtime/frame_reader.h"

namespace zelvo::realtime {
namespace {

/// A client frame: FIN and opcode, then the length, the mask and the masked payload.
std::string frame(std::uint8_t first, const std::string& payload, bool masked = true,
                  std::uint64_t len = ~0ull) {
    std::string out(1, static_cast<char>(first));
    // The default ~0ull means the payload's real size is used. Any other value declares a length
    // the payload need not have, as in the near-2^64 case.
    std::uint64_t n = len == ~0ull ? payload.size() : len;
    char mask_bit = masked ? char(0x80) : char(0);
    // A length under 126 fits in the second byte. Up to 0xFFFF it uses marker 126 and two
    // big-endian bytes, so 300 becomes 126, 0x01, 0x2C. Larger lengths use marker 127 and eight
    // bytes. The mask bit shares that byte.
    if (n < 126) {
        out += static_cast<char>(mask_bit | static_cast<char>(n));
    } else if (n <= 0xFFFF) {
        out += static_cast<char>(mask_bit | 126);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(n & 0xFF);
    } else {
        out += static_cast<char>(mask_bit | 127);
        for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xFF);
    }
    // Payload byte i is XORed with mask byte i % 4.
    const std::string mask = "\x12\x34\x56\x78";
    if (masked) out += mask;
    for (std::size_t i = 0; i < payload.size(); ++i)
        out += masked ? static_cast<char>(payload[i] ^ mask[i % 4]) : payload[i];
    return out;
}

// code is the reader's refusal code, 0 while reading is fine. controls holds the control frames
// handed out, in order. most_kept is the largest reader.kept() seen after any piece.
struct Outcome {
    std::uint16_t code = 0;
    std::vector<std::pair<int, std::string>> controls;
    std::size_t most_kept = 0;
};

/// Feeds `bytes` in pieces of `step` bytes.
Outcome read(const std::string& bytes, std::size_t step) {
    // 4096 is the message limit: the refusal cases show 4096 bytes accepted and 4097 refused.
    FrameReader reader(4096);
    Outcome out;
    // Feeding stops at the first non-zero code, so nothing after a refusal is passed in.
    for (std::size_t at = 0; at < bytes.size() && out.code == 0; at += step) {
        auto piece = bytes.substr(at, step);
        out.code = reader.consume(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size(),
                                  [&](std::uint8_t opcode, std::string payload) {
                                      out.controls.emplace_back(opcode, std::move(payload));
                                      return true;
                                  });
        out.most_kept = std::max(out.most_kept, reader.kept());
    }
    return out;
}

// A pong sits between the two fragments of a 3000 + 1096 = 4096-byte text message, which is
// exactly the limit. The 4000-byte binary frame is data too. Only the ping, pong and close reach
// the callback. Steps of 1, 3 and 7 split headers and masks across pieces.
TEST(FrameReader, HandsOutControlFramesAndSkipsDataInAnyPieces) {
    const std::string big(4000, 'x');
    const std::string bytes = frame(0x81, "{\"hello\":1}") + frame(0x89, "are you there") +
                              frame(0x01, big.substr(0, 3000)) + frame(0x8A, "") +
                              frame(0x80, big.substr(0, 1096)) + frame(0x82, big) +
                              frame(0x88, std::string("\x03\xe8", 2) + "bye");
    for (std::size_t step :
         {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{4096}, bytes.size()}) {
        auto out = read(bytes, step);
        EXPECT_EQ(out.code, 0) << step;
        ASSERT_EQ(out.controls.size(), 3u) << step;
        EXPECT_EQ(out.controls[0], std::make_pair(0x9, std::string("are you there")));
        EXPECT_EQ(out.controls[1], std::make_pair(0xA, std::string()));
        EXPECT_EQ(out.controls[2], std::make_pair(0x8, std::string("\x03\xe8", 2) + "bye"));
        // Data is never held: at most a header or a control frame.
        EXPECT_LE(out.most_kept, 14u + 125u) << step;
    }
}

// 0xC1 sets a reserved bit, 0x83 and 0x8B use undefined opcodes, 0x09 is a ping without FIN, and
// 126 bytes exceeds the control cap; these give 1002, protocol error. Sizes over the limit give
// 1009, message too big, even from a declared length alone.
TEST(FrameReader, RefusesWhatTheProtocolForbidsAndMessagesOverTheLimit) {
    struct Case {
        const char* why;
        std::string bytes;
        std::uint16_t code;
    };
    const std::vector<Case> cases{
        {"unmasked", frame(0x81, "hi", false), 1002},
        {"reserved bit", frame(0xC1, "hi"), 1002},
        {"unknown data opcode", frame(0x83, "hi"), 1002},
        {"unknown control opcode", frame(0x8B, ""), 1002},
        {"fragmented control", frame(0x09, "hi"), 1002},
        {"long control", frame(0x89, std::string(126, 'p')), 1002},
        {"continuation without a start", frame(0x80, "hi"), 1002},
        {"a new message inside a fragmented one", frame(0x01, "a") + frame(0x81, "b"), 1002},
        {"one frame over the limit", frame(0x81, std::string(4097, 'x')), 1009},
        {"fragments over the limit",
         frame(0x01, std::string(3000, 'x')) + frame(0x80, std::string(1097, 'x')), 1009},
        {"a length near 2^64", frame(0x82, "", true, ~0ull - 1), 1009},
        {"exactly the limit", frame(0x81, std::string(4096, 'x')) + frame(0x81, "next"), 0},
    };
    for (const auto& c : cases) {
        // Each case is fed one byte at a time and also all at once, so a refusal cannot depend on
        // how the bytes arrive.
        EXPECT_EQ(read(c.bytes, 1).code, c.code) << c.why;
        EXPECT_EQ(read(c.bytes, c.bytes.size()).code, c.code) << c.why;
    }
    // After a refusal nothing more is read.
    FrameReader reader(4096);
    auto bad = frame(0x81, "hi", false) + frame(0x89, "ping");
    int controls = 0;
    // The lambda counts delivered control frames. Neither the ping after the unmasked frame nor
    // the later one may reach it.
    auto count = [&](std::uint8_t, std::string) { return ++controls > 0; };
    EXPECT_EQ(reader.consume(reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size(), count), 1002);
    auto ping = frame(0x89, "ping");
    // A reader that has refused keeps returning 1002, even for a valid frame.
    EXPECT_EQ(reader.consume(reinterpret_cast<const std::uint8_t*>(ping.data()), ping.size(), count), 1002);
    EXPECT_EQ(controls, 0);
}

}  // namespace
}  // namespace zelvo::realtime
