#pragma once
// The table of the interface's IPC commands: each name, where it runs (inside
// the invoke handler on the main thread, or as a task of its own on the shared
// runtime) and its body.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "talvor/backend/app_state.hpp"
#include "talvor/backend/args.hpp"
#include "talvor/backend/host.hpp"
#include "talvor/backend/reply.hpp"

namespace talvor::backend {

namespace net = boost::asio;

class ShareLinks;

// One call as a body receives it: the name, the argument object (in IPC tree
// shape) and what the framework supplies. A task shares ownership of the
// state and the share links, so a call still queued or running when the
// handler goes (the window closing mid-call) never reads freed memory; the
// host is the framework itself and outlives the runtime.
struct Call {
  std::string command;
  json::Value args;
  std::shared_ptr<AppState> state;
  std::shared_ptr<ShareLinks> share_links;
  Host* host = nullptr;

  Args arguments() const { return Args(command, args); }
};

enum class RunsIn : std::uint8_t { Handler, Task };

using HandlerBody = Reply (*)(const Call&);
using TaskBody = net::awaitable<Reply> (*)(Call);

struct Command {
  std::string_view name;
  RunsIn runs_in;
  HandlerBody handler = nullptr;  // set for RunsIn::Handler
  TaskBody task = nullptr;        // set for RunsIn::Task
};

std::span<const Command> command_table();

// The entry whose name equals `name` byte for byte, or none.
const Command* find_command(std::string_view name);

}  // namespace talvor::backend
