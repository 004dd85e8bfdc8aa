// Calls one IPC command through the same dispatch as the window, without a
// window, for scripts and tests:
//   talvor-invoke COMMAND [ARGS_JSON]
// Prints the resolved JSON and exits 0, or prints the rejection (the plain
// text, or the CommandError JSON) and exits 1. Events are written to standard
// error as "event NAME PAYLOAD". It uses the application's own directories
// (XDG_DATA_HOME moves them) and the desktop's keychain, as the window does;
// its log lines go to standard error.
#include <cstdio>
#include <future>
#include <iostream>

#include "talvor/backend/invoke.hpp"
#include "talvor/backend/run.hpp"
#include "talvor/json/codec.hpp"
#include "talvor/platform/dirs.hpp"
#include "talvor/platform/secret_service.hpp"

namespace {

class HeadlessHost : public talvor::backend::Host {
 public:
  talvor::backend::Chained<std::filesystem::path> app_data_dir() const override {
    return talvor::platform::app_data_dir();
  }
  talvor::backend::Chained<std::filesystem::path> app_log_dir() const override {
    return talvor::platform::app_log_dir();
  }
  std::shared_ptr<talvor::backend::Keychain> keychain() override {
    return talvor::platform::secret_service_keychain();
  }
  void emit(std::string_view event, std::string payload_json) override {
    std::cerr << "event " << event << ' ' << payload_json << '\n';
  }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace talvor;
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: talvor-invoke COMMAND [ARGS_JSON]\n";
    return 2;
  }
  auto args = json::parse_text(argc == 3 ? argv[2] : "{}");
  if (!args) {
    std::cerr << "talvor-invoke: the arguments are not JSON: " << args.error().message << '\n';
    return 2;
  }

  HeadlessHost host;
  backend::Runtime runtime(2);
  backend::InvokeHandler handler(host, runtime.executor());
  auto state = backend::setup_app(host, handler.share_links(), stderr);
  if (!state) {
    std::cerr << "Failed to setup app: error encountered during setup hook: "
              << state.error().text() << '\n';
    return 1;
  }
  handler.manage(std::move(*state));

  std::promise<backend::Reply> answer;
  backend::invoke(handler, argv[1], json::to_tree(std::move(*args)),
                  [&answer](backend::Reply reply) { answer.set_value(std::move(reply)); });
  const backend::Reply reply = answer.get_future().get();
  if (reply) {
    std::cout << *reply << '\n';
    return 0;
  }
  if (const auto* text = std::get_if<std::string>(&reply.error().reason)) {
    std::cout << *text << '\n';
  } else {
    std::cout << reply.error().to_json() << '\n';
  }
  return 1;
}
