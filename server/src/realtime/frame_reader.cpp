/*
 * Parses client WebSocket frames incrementally. consume alternates between skipping a data frame's
 * payload and gathering the next header, or a whole control frame, into partial_; needed tells how
 * many bytes that takes so far. Header bits are checked as soon as they arrive. The first
 * violation stores a close code that every later call returns at once.
 */
#include "realtime/frame_reader.h"

#include <algorithm>
#include <array>

namespace zelvo::realtime {

// The target grows as bytes arrive: 2 until the length byte is in, then the header with its
// extended length and 4-byte mask. For example, a ping with a 5-byte payload needs 2+4+5 = 11
// bytes, and a data frame with length code 126 needs 8.
std::size_t FrameReader::needed() const {
    if (partial_.size() < 2) return 2;
    auto b0 = static_cast<std::uint8_t>(partial_[0]);
    std::size_t len7 = static_cast<std::uint8_t>(partial_[1]) & 0x7F;
    std::size_t head = 2 + (len7 == 126 ? 2 : len7 == 127 ? 8 : 0) + 4;
    // A control frame is kept whole; a long one is refused as soon as its header is in.
    bool control = (b0 & 0x08) != 0;
    return control && len7 < 126 ? head + len7 : head;
}

std::uint16_t FrameReader::consume(const std::uint8_t* data, std::size_t size,
                                   const std::function<bool(std::uint8_t, std::string)>& on_control) {
    // Frees the buffer's memory as well as clearing it, and makes the failure sticky for later
    // calls.
    auto refuse = [this](std::uint16_t code) {
        failed_ = code;
        partial_.clear();
        partial_.shrink_to_fit();
        return code;
    };
    if (failed_) return failed_;
    while (size > 0) {
        if (skip_ > 0) {  // the payload of a data frame: nobody reads it
            auto take = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, size));
            skip_ -= take;
            data += take;
            size -= take;
            continue;
        }
        // needed() is read again on each pass because it rises once the second byte is in.
        while (partial_.size() < needed() && size > 0) {
            auto take = std::min(needed() - partial_.size(), size);
            partial_.append(reinterpret_cast<const char*>(data), take);
            data += take;
            size -= take;
            // Clients must mask, use no extensions and send only opcodes that exist: known
            // from the first two bytes, before anything else is waited for.
            if (partial_.size() == 2) {
                // The first append of each frame is capped at two bytes, so a size of exactly 2 is
                // reached once per frame and this check cannot be skipped.
                auto first = static_cast<std::uint8_t>(partial_[0]);
                auto op = first & 0x0F;
                if ((first & 0x70) != 0 || (static_cast<std::uint8_t>(partial_[1]) & 0x80) == 0 ||
                    (op > 2 && op < 8) || op > 10)
                    return refuse(kProtocolError);
            }
        }
        // Input ran out mid-header; what arrived stays in partial_ for the next call.
        if (partial_.size() < needed()) break;

        auto b0 = static_cast<std::uint8_t>(partial_[0]);
        auto b1 = static_cast<std::uint8_t>(partial_[1]);
        bool fin = (b0 & 0x80) != 0;
        std::uint8_t opcode = b0 & 0x0F;
        bool control = (opcode & 0x08) != 0;
        std::uint64_t len = b1 & 0x7F;
        std::size_t at = 2;
        if (len == 126) {
            len = (std::uint64_t{static_cast<std::uint8_t>(partial_[2])} << 8) |
                  static_cast<std::uint8_t>(partial_[3]);
            at = 4;
        } else if (len == 127) {
            len = 0;
            for (std::size_t i = 2; i < 10; ++i) len = (len << 8) | static_cast<std::uint8_t>(partial_[i]);
            at = 10;
        }
        // A control frame must be unfragmented and at most 125 bytes long. Its payload is unmasked
        // by XOR with the four key bytes in turn.
        if (control) {
            if (!fin || len > 125) return refuse(kProtocolError);
            std::array<std::uint8_t, 4> mask{};
            for (std::size_t i = 0; i < 4; ++i) mask[i] = static_cast<std::uint8_t>(partial_[at + i]);
            std::string payload = partial_.substr(at + 4);
            for (std::size_t i = 0; i < payload.size(); ++i)
                payload[i] = static_cast<char>(static_cast<std::uint8_t>(payload[i]) ^ mask[i % 4]);
            partial_.clear();
            // Returning 0 here leaves the rest of the input unread.
            if (!on_control(opcode, std::move(payload))) return 0;
            continue;
        }
        partial_.clear();
        // A continuation (opcode 0) is valid only inside a fragmented message, and a new text or
        // binary frame only outside one.
        if ((opcode == 0) != in_message_) return refuse(kProtocolError);
        // The sum cannot wrap: each part is checked before it is added.
        if (len > max_message_ || message_size_ + len > max_message_) return refuse(kTooBig);
        // The running total resets on the final fragment. With a limit of 4096, fragments of 3000
        // and then 2000 bytes are refused at the second, because 3000 + 2000 > 4096.
        message_size_ = (fin ? 0 : message_size_ + len);
        in_message_ = !fin;
        skip_ = len;
    }
    return 0;
}

}  // namespace zelvo::realtime
