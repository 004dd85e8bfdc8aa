/*
 * A lock for coroutines: one that must wait suspends on its own channel, in a queue served first
 * come, first served.
 */
#include "talvor/backend/async_mutex.hpp"

#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace talvor::backend {

namespace net = boost::asio;

net::awaitable<AsyncMutex::Guard> AsyncMutex::lock() {
  const auto executor = co_await net::this_coro::executor;
  std::shared_ptr<Wakeup> wakeup;
  {
    const std::lock_guard state(state_mutex_);
    if (!held_) {
      held_ = true;
      co_return Guard(this);
    }
    // Room for one message keeps a wake-up sent before the wait below begins.
    wakeup = std::make_shared<Wakeup>(executor, 1);
    waiters_.push_back(wakeup);
  }
  // state_mutex_ is released by now, or unlock would block on it.
  co_await wakeup->async_receive(net::use_awaitable);
  co_return Guard(this);
}

void AsyncMutex::unlock() {
  std::shared_ptr<Wakeup> next;
  {
    const std::lock_guard state(state_mutex_);
    if (waiters_.empty()) {
      held_ = false;
      return;
    }
    // held_ stays true while the lock passes to the front waiter, so a newcomer cannot take it in
    // between.
    next = std::move(waiters_.front());
    waiters_.pop_front();
  }
  // The channel has room for one message, so this never waits.
  (void)next->try_send(boost::system::error_code{});
}

}  // namespace talvor::backend
