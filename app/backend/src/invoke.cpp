/*
 * Runs a command by name and passes its result to respond. invoke hands the call to
 * InvokeHandler::handle, which looks the name up and either runs the body at once on the calling
 * thread or spawns it as a coroutine on runtime_. When the name is unknown, handle returns false
 * and invoke answers instead. An exception from a body is logged and turned into a Rejection by
 * crashed.
 */
#include "talvor/backend/invoke.hpp"

#include <boost/asio/co_spawn.hpp>
#include <exception>

#include "talvor/backend/logging.hpp"
#include "talvor/json/error_text.hpp"

namespace talvor::backend {

namespace {

constexpr std::string_view log_target = "talvor::backend::invoke";

// A body that stops abnormally (a programming fault) answers only its own call.
Rejection crashed(std::string_view command, std::exception_ptr fault) {
  std::string what = "unknown fault";
  try {
    // An exception_ptr can be read only by throwing it again; a fault that is not a std::exception
    // keeps the text "unknown fault".
    std::rethrow_exception(fault);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  log::error(log_target, "command stopped abnormally", {{"command", command}, {"fault", what}});
  return Rejection{CommandError::detail(proto::ErrorCode::ClientInternal,
                                        "command " + std::string(command) + " failed: " + what)};
}

}  // namespace

InvokeHandler::~InvokeHandler() {
  if (state_ && state_->live) state_->live->close();
}

bool InvokeHandler::handle(std::string command, json::Value args, Respond respond) {
  const Command* entry = find_command(command);
  // Returns before respond is touched, so the caller still owes the answer.
  if (entry == nullptr) return false;

  if (!state_) {
    // The bridge holds calls back until the setup hook has run; a caller that
    // does not still gets an answer instead of a body without its state.
    respond(reject(
        CommandError::detail(proto::ErrorCode::ClientInternal, "application state is not ready")));
    return true;
  }
  Call call{std::move(command), std::move(args), state_, share_links_, &host_};
  if (entry->runs_in == RunsIn::Handler) {
    Reply reply;
    try {
      reply = entry->handler(call);
    } catch (...) {
      reply = std::unexpected(crashed(entry->name, std::current_exception()));
    }
    // Stands outside the try, so an exception from respond itself is not taken for the command's
    // fault and answered a second time.
    respond(std::move(reply));
    return true;
  }
  net::co_spawn(
      runtime_, entry->task(std::move(call)),
      [respond = std::move(respond), name = entry->name](std::exception_ptr fault, Reply reply) {
        // After a fault the reply carries no result of the body, so it is replaced.
        if (fault) reply = std::unexpected(crashed(name, fault));
        respond(std::move(reply));
      });
  return true;
}

std::string command_not_found(std::string_view command) {
  return "Command " + json::quoted_in_error(command, json::QuoteMark::AsIs) + " not found";
}

void invoke(InvokeHandler& handler, std::string command, json::Value args, Respond respond) {
  // Copied because command is moved into handle, while the "not found" text needs the name
  // afterwards.
  const std::string name = command;
  if (!handler.handle(std::move(command), std::move(args), respond)) {
    respond(std::unexpected(Rejection{command_not_found(name)}));
  }
}

}  // namespace talvor::backend
