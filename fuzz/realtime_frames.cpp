// What a realtime client can send: the upgrade request and then any bytes as WebSocket
// frames. The first byte picks what the rest is:
//   even  frames, read by the service's frame reader (4 KiB message limit) in pieces
//         whose size the first byte also picks, as reads off a socket arrive
//   odd   the whole request, read by the HTTP parser with the service's body limit
// Nothing may crash or hang; the reader keeps at most one frame header or control frame,
// hands out only whole control frames, and once it refuses it stays refused.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "realtime/frame_reader.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using zelvo::realtime::FrameReader;

// The service's limits: the request body limit of a JSON call and the realtime message limit.
constexpr std::uint64_t kBodyLimit = std::uint64_t{8} << 20;
constexpr std::size_t kMessageLimit = 4096;
// The most a reader may hold: a 14-byte header, or a control frame's 6 + 125 bytes.
constexpr std::size_t kMostKept = 14 + 125;

void read_frames(const std::uint8_t* data, std::size_t size, std::size_t piece) {
    FrameReader reader(kMessageLimit);
    auto on_control = [](std::uint8_t opcode, const std::string& payload) {
        if (opcode < FrameReader::kClose || opcode > FrameReader::kPong || payload.size() > 125)
            __builtin_trap();
        return opcode != FrameReader::kClose;
    };
    std::uint16_t refused = 0;
    while (size > 0) {
        auto take = std::min(piece, size);
        auto code = reader.consume(data, take, on_control);
        if (refused != 0 && code != refused) __builtin_trap();
        if (code != 0 && code != FrameReader::kProtocolError && code != FrameReader::kTooBig)
            __builtin_trap();
        refused = code;
        if (reader.kept() > kMostKept) __builtin_trap();
        data += take;
        size -= take;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] % 2 == 0) {
        read_frames(data + 1, size - 1, std::size_t{data[0] / 2u} + 1);
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    asio::io_context ioc;
    beast::test::stream client(ioc);
    beast::test::stream server(ioc);
    server.connect(client);
    server.append(rest);
    server.close_remote();
    beast::flat_buffer buffer;
    bhttp::request_parser<bhttp::string_body> parser;
    parser.body_limit(kBodyLimit);
    beast::error_code ec;
    bhttp::read(server, buffer, parser, ec);
    return 0;
}
