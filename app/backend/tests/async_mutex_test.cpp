// The coroutine lock: one holder at a time across waits, the others suspended
// until their turn, and every one of them served.

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <future>
#include <mutex>
#include <vector>

#include "talvor/backend/async_mutex.hpp"
#include "talvor/backend/runtime.hpp"

namespace talvor::backend {
namespace {

using namespace std::chrono_literals;

struct Record {
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
};

net::awaitable<void> hold(AsyncMutex& lock, Record& record, int id) {
  auto held = co_await lock.lock();
  const int now = ++record.inside;
  int most = record.most_inside.load();
  while (now > most && !record.most_inside.compare_exchange_weak(most, now)) {
  }
  {
    const std::lock_guard guard(record.mutex);
    record.order.push_back(id);
  }
  net::steady_timer pause(co_await net::this_coro::executor, 20ms);
  co_await pause.async_wait(net::use_awaitable);  // a wait while holding it
  --record.inside;
}

TEST(AsyncMutex, OneHolderAtATimeAndEveryWaiterServed) {
  Runtime runtime(4);
  AsyncMutex lock;
  Record record;
  std::vector<std::future<void>> tasks;
  for (int id = 0; id < 5; ++id) {  // all but the first find it held
    tasks.push_back(net::co_spawn(runtime.executor(), hold(lock, record, id), net::use_future));
  }
  for (auto& t : tasks) t.get();

  EXPECT_EQ(record.most_inside.load(), 1);
  EXPECT_EQ(record.order.size(), 5u);

  // Free again afterwards: taken at once.
  auto again = net::co_spawn(runtime.executor(), hold(lock, record, 5), net::use_future);
  EXPECT_EQ(again.wait_for(2s), std::future_status::ready);
}

}  // namespace
}  // namespace talvor::backend
