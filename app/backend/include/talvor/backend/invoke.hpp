#pragma once
// The invoke handler: the single entry point of the interface's IPC calls.
// It matches a call's name against the command table, answers the quick
// commands at once on the calling thread and starts every other one as a
// detached task on the shared runtime.

#include <functional>
#include <memory>
#include <string>

#include "talvor/backend/command_table.hpp"
#include "talvor/backend/runtime.hpp"
#include "talvor/backend/share_link.hpp"

namespace talvor::backend {

// Answers one call exactly once. May be called on any thread.
using Respond = std::function<void(Reply)>;

class InvokeHandler {
 public:
  InvokeHandler(Host& host, net::any_io_executor runtime) : host_(host), runtime_(runtime) {}
  // The application is closing: its live stream ends here, while the runtime
  // that a waiting chart watch resumes on is still running.
  ~InvokeHandler();
  InvokeHandler(const InvokeHandler&) = delete;
  InvokeHandler& operator=(const InvokeHandler&) = delete;

  // Called once by the setup hook; calls are held back by the bridge until then.
  void manage(AppState state) { state_ = std::make_shared<AppState>(std::move(state)); }
  bool managed() const { return state_ != nullptr; }

  // The pending share link exists from the start, before any URL can arrive.
  ShareLinks& share_links() { return *share_links_; }

  // Whether `command` is one of the table's names. When it is, the call has
  // been answered (a quick command) or its task has been started.
  bool handle(std::string command, json::Value args, Respond respond);

 private:
  Host& host_;
  net::any_io_executor runtime_;
  // Shared with every task started, which may outlive the handler.
  std::shared_ptr<AppState> state_;
  std::shared_ptr<ShareLinks> share_links_ = std::make_shared<ShareLinks>();
};

// What the framework does with a call: hands it to the handler, and rejects a
// name the handler does not know with "Command {} not found".
void invoke(InvokeHandler& handler, std::string command, json::Value args, Respond respond);

// The rejection text of a name that is not a command.
std::string command_not_found(std::string_view command);

}  // namespace talvor::backend
