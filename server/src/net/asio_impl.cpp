// Separate compilation units of Asio and Beast: every other file only declares.
#include <utility>

#include <boost/asio/impl/src.hpp>
#include <boost/beast/src.hpp>
