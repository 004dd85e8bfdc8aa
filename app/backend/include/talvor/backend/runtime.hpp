#pragma once
// The shared multi-threaded asynchronous runtime every command task runs on.

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <thread>
#include <vector>

namespace talvor::backend {

namespace net = boost::asio;

class Runtime {
 public:
  // Starts `threads` workers (at least one); they run until the runtime is destroyed.
  explicit Runtime(unsigned threads);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  net::io_context::executor_type executor() { return context_.get_executor(); }

 private:
  net::io_context context_;
  net::executor_work_guard<net::io_context::executor_type> work_;
  std::vector<std::jthread> workers_;
};

}  // namespace talvor::backend
