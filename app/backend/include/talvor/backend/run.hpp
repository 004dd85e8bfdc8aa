#pragma once
// The process's start-up: `run` assembles the application on the desktop
// framework, has the application context built on a thread with an 8 MiB
// stack, and runs the event loop; the setup hook, which the framework calls
// once after opening the window, sets up logging and the managed state.

#include <cstdio>
#include <functional>
#include <string>

#include "talvor/backend/app_state.hpp"
#include "talvor/backend/host.hpp"
#include "talvor/backend/invoke.hpp"
#include "talvor/backend/share_link.hpp"

namespace talvor::backend {

// One IPC call as the bridge delivers it; answered through `respond`.
using CallSink = std::function<void(std::string command, json::Value args, Respond respond)>;

// The desktop framework as `run` uses it. The window implements it.
class Framework : public Host {
 public:
  // Builds the application context (configuration, window, content policy and
  // the embedded assets). Throws when it cannot; `run` turns that into exit 101.
  virtual void build_context() = 0;

  // Opens the window, calls `setup` once on the main thread (a failure ends the
  // process with "Failed to setup app: ..."), then delivers the page's calls to
  // `calls`, holding back any that arrive earlier. Returns when the loop ends.
  virtual void run_event_loop(std::function<Chained<void>()> setup, CallSink calls) = 0;
};

// The setup hook's work: logging (to `log_out` and the log file), listening
// for share links (into `share_links`), the store over the data directory
// (which it creates), the start-up audit of the keychain slots, and the
// managed state.
Chained<AppState> setup_app(Host& host, ShareLinks& share_links, std::FILE* log_out = stdout);

// Starts the application on `framework` and returns the process's exit status.
int run(Framework& framework);

// The stack of the thread that builds the application context.
inline constexpr std::size_t context_thread_stack = 8'388'608;

}  // namespace talvor::backend
