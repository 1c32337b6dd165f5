#pragma once
// What a realtime client sends, read as WebSocket frames (client to server: always
// masked) without keeping the data: clients have nothing to say on this channel, so a
// data message is only measured against the limit and skipped. Control frames (ping,
// pong, close) are handed out whole. At most one frame header or one control frame is
// ever held between reads, whatever the client sends.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zelvo::realtime {

class FrameReader {
public:
    static constexpr std::uint8_t kText = 0x1, kClose = 0x8, kPing = 0x9, kPong = 0xA;
    static constexpr std::uint16_t kProtocolError = 1002, kTooBig = 1009;

    /// Client messages longer than `max_message` bytes (over all their fragments) are refused.
    explicit FrameReader(std::size_t max_message) : max_message_(max_message) {}

    /// Reads `size` bytes. Each complete control frame goes to `on_control(opcode,
    /// payload)`, which returns false to stop reading. Returns 0, or the close code the
    /// connection must end with: 1002 for a frame the protocol forbids, 1009 for a message
    /// over the limit. After a non-zero code the reader takes nothing more.
    std::uint16_t consume(const std::uint8_t* data, std::size_t size,
                          const std::function<bool(std::uint8_t, std::string)>& on_control);

    /// Bytes held between reads.
    [[nodiscard]] std::size_t kept() const { return partial_.size(); }

private:
    [[nodiscard]] std::size_t needed() const;

    std::size_t max_message_;
    std::string partial_;             ///< an incomplete frame header or control frame
    std::uint64_t skip_ = 0;          ///< payload bytes of a data frame still to be skipped
    std::uint64_t message_size_ = 0;  ///< bytes so far of the current message
    bool in_message_ = false;         ///< a fragmented message is under way
    std::uint16_t failed_ = 0;
};

}  // namespace zelvo::realtime
