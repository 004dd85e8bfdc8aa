#pragma once
// A lock for coroutines that is held across waits (a network request, a
// keychain call): a task that finds it taken suspends until its turn instead
// of blocking its thread. Waiters take it in the order they asked for it.
//
//   auto held = co_await mutex.lock();
//   ... co_await something; ...
//   // released when `held` goes

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <deque>
#include <memory>
#include <mutex>

namespace talvor::backend {

class AsyncMutex {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      if (owner_ != nullptr) owner_->unlock();
    }

   private:
    friend class AsyncMutex;
    explicit Guard(AsyncMutex* owner) : owner_(owner) {}
    AsyncMutex* owner_;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  boost::asio::awaitable<Guard> lock();

 private:
  // One waiter's wake-up call: the releasing task hands the lock over by
  // sending into it, so the lock is never free between two holders.
  using Wakeup = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

  void unlock();

  std::mutex state_mutex_;  // only around the two members below
  bool held_ = false;
  std::deque<std::shared_ptr<Wakeup>> waiters_;
};

}  // namespace talvor::backend
