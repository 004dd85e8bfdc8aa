/*
 * Starts the application and stays in its event loop until that ends. The worker runtime and the
 * invoke handler come first, then the framework's context is built on a separate thread. The event
 * loop is given two callbacks: one sets up the state and hands it to the handler, the other passes
 * commands on to the handler. A context that fails to build ends the process with code 101; a
 * standard exception out of the loop aborts it.
 */
#include "talvor/backend/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "talvor/backend/logging.hpp"

namespace talvor::backend {

namespace {

struct ContextBuild {
  Framework* framework;
  bool failed = false;
  std::string what;
};

// An exception leaving a thread's start function would terminate the process, so a failure travels
// back in the struct. One not derived from std::exception leaves the text empty.
void* build_context_thread(void* arg) {
  auto* build = static_cast<ContextBuild*>(arg);
  try {
    build->framework->build_context();
  } catch (const std::exception& e) {
    build->failed = true;
    build->what = e.what();
  } catch (...) {
    build->failed = true;
  }
  return nullptr;
}

// Builds the context on a thread of its own with an 8 MiB stack and waits for it.
void build_context_on_big_stack(Framework& framework) {
  ContextBuild build{&framework};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, context_thread_stack);
  pthread_t thread;
  // The new thread works on a local of this function, which stays alive because of the join below.
  // The error number is the return value here, not errno.
  const int created = pthread_create(&thread, &attr, build_context_thread, &build);
  pthread_attr_destroy(&attr);
  if (created != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(created));
    std::abort();
  }
  pthread_join(thread, nullptr);
  if (build.failed) {
    std::fprintf(stderr, "OSTEL Talvor: building the application context failed: %s\n",
                 build.what.c_str());
    std::exit(101);
  }
}

}  // namespace

int run(Framework& framework) {
  // hardware_concurrency may answer 0 when the count is unknown; at least two threads run in any
  // case.
  Runtime runtime(std::max(2u, std::thread::hardware_concurrency()));
  // Declared after the runtime whose executor it is given, so it is destroyed before it.
  InvokeHandler handler(framework, runtime.executor());

  build_context_on_big_stack(framework);

  auto setup = [&]() -> Chained<void> {
    auto state = setup_app(framework, handler.share_links());
    if (!state) return std::unexpected(std::move(state).error());
    handler.manage(std::move(*state));
    return {};
  };
  auto calls = [&](std::string command, json::Value args, Respond respond) {
    invoke(handler, std::move(command), std::move(args), std::move(respond));
  };
  try {
    framework.run_event_loop(setup, calls);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error while running OSTEL Talvor: %s\n", e.what());
    std::abort();
  }
  return 0;
}

}  // namespace talvor::backend
