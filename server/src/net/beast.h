#pragma once
// The one place that pulls in Asio and Beast. Asio needs <utility> first on this
// toolchain; both libraries are compiled once, in asio_impl.cpp.

#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace zelvo::net {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
}  // namespace zelvo::net
