#pragma once
// A blocking call inside a command task: the installer's SSH session waits on
// its server for minutes, which would hold one of the shared runtime's few
// workers all that time. It runs on a thread of its own instead, and the task
// resumes on its executor with the result.

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <thread>
#include <type_traits>
#include <utility>

namespace talvor::backend {

namespace net = boost::asio;

//   auto outcome = co_await off_runtime([&] { return installer::install(...); });
// `work` is moved to the thread; what it refers to must outlive the call.
template <class F>
net::awaitable<std::invoke_result_t<F&>> off_runtime(F work) {
  using R = std::invoke_result_t<F&>;
  auto executor = co_await net::this_coro::executor;
  co_return co_await net::async_initiate<decltype(net::use_awaitable), void(R)>(
      [executor](auto handler, F job) {
        auto guard = net::make_work_guard(executor);
        std::thread([handler = std::move(handler), job = std::move(job),
                     guard = std::move(guard)]() mutable {
          R result = job();
          // Everything that refers to the runtime goes with the completion:
          // the runtime may end as soon as the task has resumed, and this
          // thread must not touch it afterwards.
          const auto resume_on = net::get_associated_executor(handler);
          net::post(resume_on, [handler = std::move(handler), result = std::move(result),
                                guard = std::move(guard)]() mutable {
            std::move(handler)(std::move(result));
          });
        }).detach();
      },
      net::use_awaitable, std::move(work));
}

}  // namespace talvor::backend
