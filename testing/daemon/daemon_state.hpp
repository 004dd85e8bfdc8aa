#pragma once
// The stand-in's in-memory server: what the API routes read and change.

#include <mutex>

namespace talvor::standin {

class DaemonState {
 public:
  std::mutex mutex;  // held by a route while it reads or changes the state
};

}  // namespace talvor::standin
