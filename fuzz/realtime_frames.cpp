// What a realtime client can send: the upgrade request and then any bytes as WebSocket
// frames, read by a server-side stream set up as the service sets up its realtime
// connections (server role, 4 KiB message limit, frames read and dropped). The first
// byte picks what the rest is:
//   even  frames after a valid upgrade request
//   odd   the whole request, read by the HTTP parser with the service's body limit
// Nothing may crash or hang; every read ends with a message or an error.

#include <cstdint>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace websocket = beast::websocket;

constexpr std::string_view kUpgrade =
    "GET /ws?token=abc HTTP/1.1\r\n"
    "Host: 127.0.0.1:8787\r\n"
    "Upgrade: websocket\r\n"
    "Connection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
    "Sec-WebSocket-Version: 13\r\n"
    "Origin: zelvo://localhost\r\n\r\n";

// The service's limits: the request body limit of a JSON call and the realtime message limit.
constexpr std::uint64_t kBodyLimit = std::uint64_t{8} << 20;
constexpr std::size_t kMessageLimit = 4096;

void read_frames(websocket::stream<beast::test::stream&>& ws) {
    beast::flat_buffer buffer;
    // Each read either takes a message (which the service drops) or fails; the input is
    // finite, so a loop that does not end is a hang.
    for (int i = 0; i < 100000; ++i) {
        beast::error_code ec;
        ws.read(buffer, ec);
        if (ec) return;
        if (buffer.size() > kMessageLimit) __builtin_trap();
        buffer.consume(buffer.size());
    }
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    asio::io_context ioc;
    beast::test::stream client(ioc);
    beast::test::stream server(ioc);
    server.connect(client);

    websocket::stream<beast::test::stream&> ws(server);
    ws.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(bhttp::field::server, "zelvo-server"); }));
    ws.read_message_max(kMessageLimit);

    beast::error_code ec;
    if (data[0] % 2 == 0) {
        server.append(kUpgrade);
        server.append(rest);
        server.close_remote();
        ws.accept(ec);
        if (ec) __builtin_trap();  // the upgrade request is valid
        read_frames(ws);
    } else {
        server.append(rest);
        server.close_remote();
        beast::flat_buffer buffer;
        bhttp::request_parser<bhttp::string_body> parser;
        parser.body_limit(kBodyLimit);
        bhttp::read(server, buffer, parser, ec);
        if (ec) return 0;
        auto request = parser.release();
        if (!websocket::is_upgrade(request)) return 0;
        ws.accept(request, ec);
        if (ec) return 0;
        read_frames(ws);
    }
    return 0;
}
