// Calls one IPC command through the same dispatch as the window, without a
// window, for scripts and tests:
//   talvor-invoke [--log] COMMAND [ARGS_JSON | -]
//   talvor-invoke --list
// ARGS_JSON is {} when left out; "-" reads it from standard input. Prints the
// resolved JSON and exits 0, or prints the rejection (the plain text, or the
// CommandError JSON) and exits 1; both on standard output. Events are written
// to standard error as "event NAME PAYLOAD". It uses the application's data
// directory (XDG_DATA_HOME moves it) and the desktop's keychain, as the window
// does. Its log lines go to standard error only, so a script's calls leave the
// user's talvor.log alone; --log appends them there too, as the window does.
#include <cstdio>
#include <future>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "talvor/backend/command_table.hpp"
#include "talvor/backend/invoke.hpp"
#include "talvor/backend/run.hpp"
#include "talvor/json/codec.hpp"
#include "talvor/platform/dirs.hpp"
#include "talvor/platform/secret_service.hpp"

namespace {

// The exit statuses, as the usage text states them.
enum Exit : int { Resolved = 0, Rejected = 1, Usage = 2, NotStarted = 3 };

constexpr std::string_view kUsage =
    "usage: talvor-invoke [--log] COMMAND [ARGS_JSON | -]\n"
    "       talvor-invoke --list\n"
    "ARGS_JSON is the call's argument object ({} when left out); - reads it from standard input.\n"
    "--log also appends the log lines to the application's talvor.log (standard error always).\n"
    "--list prints the command names, one a line.\n"
    "exit status: 0 resolved (the result JSON on standard output), 1 rejected (the rejection\n"
    "text or the CommandError JSON on standard output), 2 usage or arguments that are not\n"
    "JSON, 3 the application could not start.\n";

enum class LogFile { Append, None };

class HeadlessHost : public talvor::backend::Host {
 public:
  explicit HeadlessHost(LogFile log_file) : log_file_(log_file) {}

  talvor::backend::Chained<std::filesystem::path> app_data_dir() const override {
    return talvor::platform::app_data_dir();
  }
  // Without a log directory the backend logs to standard error alone.
  talvor::backend::Chained<std::filesystem::path> app_log_dir() const override {
    if (log_file_ == LogFile::None) {
      return std::unexpected(talvor::backend::ErrorChain::message("no log file without --log"));
    }
    return talvor::platform::app_log_dir();
  }
  talvor::backend::Chained<std::filesystem::path> download_dir() const override {
    return talvor::platform::download_dir();
  }
  talvor::backend::Chained<std::filesystem::path> home_dir() const override {
    return talvor::platform::home_dir();
  }
  talvor::backend::Chained<std::filesystem::path> resource_dir() const override {
    return talvor::platform::app_resource_dir();
  }
  std::shared_ptr<talvor::backend::Keychain> keychain() override {
    return talvor::platform::secret_service_keychain();
  }
  void emit(std::string_view event, std::string payload_json) override {
    std::cerr << "event " << event << ' ' << payload_json << '\n';
  }

 private:
  LogFile log_file_;
};

int usage() {
  std::cerr << kUsage;
  return Usage;
}

struct Invocation {
  LogFile log_file = LogFile::None;
  std::string command;
  std::string args_json = "{}";
};

}  // namespace

int main(int argc, char** argv) {
  using namespace talvor;
  std::vector<std::string_view> words(argv + 1, argv + argc);
  if (words.size() == 1 && words[0] == "--list") {
    for (const auto& command : backend::command_table()) std::cout << command.name << '\n';
    return Resolved;
  }
  if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) {
    std::cout << kUsage;
    return Resolved;
  }
  Invocation call;
  if (!words.empty() && words[0] == "--log") {
    call.log_file = LogFile::Append;
    words.erase(words.begin());
  }
  if (words.empty() || words.size() > 2 || words[0].starts_with("--")) return usage();
  call.command = words[0];
  if (words.size() == 2 && words[1] == "-") {
    call.args_json.assign(std::istreambuf_iterator<char>(std::cin), {});
  } else if (words.size() == 2) {
    call.args_json = words[1];
  }
  auto args = json::parse_text(call.args_json);
  if (!args) {
    std::cerr << "talvor-invoke: the arguments are not JSON: " << args.error().message << '\n';
    return Usage;
  }

  HeadlessHost host(call.log_file);
  backend::Runtime runtime(2);
  backend::InvokeHandler handler(host, runtime.executor());
  auto state = backend::setup_app(host, handler.share_links(), stderr);
  if (!state) {
    std::cerr << "Failed to setup app: error encountered during setup hook: "
              << state.error().text() << '\n';
    return NotStarted;
  }
  handler.manage(std::move(*state));

  std::promise<backend::Reply> answer;
  backend::invoke(handler, call.command, json::to_tree(std::move(*args)),
                  [&answer](backend::Reply reply) { answer.set_value(std::move(reply)); });
  const backend::Reply reply = answer.get_future().get();
  if (reply) {
    std::cout << *reply << '\n';
    return Resolved;
  }
  if (const auto* text = std::get_if<std::string>(&reply.error().reason)) {
    std::cout << *text << '\n';
  } else {
    std::cout << reply.error().to_json() << '\n';
  }
  return Rejected;
}
