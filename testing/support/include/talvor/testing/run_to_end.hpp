#pragma once
// Tests call asynchronous operations one at a time: each runs to its end on an
// io_context of its own, and its result (or exception) comes back here.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

namespace talvor::test_support {

template <class T>
T run_to_end(boost::asio::awaitable<T> operation) {
  boost::asio::io_context io;
  auto result = boost::asio::co_spawn(io, std::move(operation), boost::asio::use_future);
  io.run();
  return result.get();
}

}  // namespace talvor::test_support
