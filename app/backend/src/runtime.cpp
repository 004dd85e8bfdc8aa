/*
 * Runs one io_context on a fixed set of threads, at least one, which a work guard keeps from
 * returning while there is nothing to do.
 */
#include "talvor/backend/runtime.hpp"

#include <algorithm>

namespace talvor::backend {

Runtime::Runtime(unsigned threads)
    : context_(static_cast<int>(std::max(threads, 1u))), work_(context_.get_executor()) {
  for (unsigned i = 0; i < std::max(threads, 1u); ++i) {
    workers_.emplace_back([this] { context_.run(); });
  }
}

Runtime::~Runtime() {
  work_.reset();
  // Makes the threads return without waiting for queued handlers, so the join below does not
  // depend on them.
  context_.stop();
  workers_.clear();  // joins
}

}  // namespace talvor::backend
