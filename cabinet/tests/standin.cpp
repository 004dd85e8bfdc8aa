#include "standin.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <variant>

namespace standin {

namespace cabinet = talvor::cabinet;
namespace json = talvor::json;

namespace {

// Returns the text already quoted and escaped, so the JSON fragments below add no quotes of their
// own around it.
std::string json_string(const std::string& s) {
  return json::to_text(s);
}

}  // namespace

StandIn::StandIn() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // string literal.
  char pattern[] = "/tmp/talvor-cabinet-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
  dir_ = pattern;
  ca_file_ = dir_ + "/ca.pem";

  int in[2];
  int out[2];
  // Only the stand-in gets these ends: a copy of the write end left in another
  // child of the test (a browser engine's process, a test host) would keep the
  // stand-in's input open, so it would outlive its test and the wait for it
  // would never end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The descriptors that dup2 makes do not inherit close-on-exec, so these two survive the exec
  // while the original pipe ends vanish.
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string program = TALVOR_CABINET_STANDIN;
  std::string flag = "--ca-out";
  char* argv[] = {program.data(), flag.data(), ca_file_.data(), nullptr};
  const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its copies of the child's ends. If it kept out[1], a child that died early
  // would never produce end of file and the read loop below would hang.
  close(in[0]);
  close(out[1]);
  stdin_fd_ = in[1];
  if (spawned != 0) throw std::runtime_error("cannot start " + program);

  // The first line names the origin once the port is bound.
  std::string line;
  // Reading byte by byte stops at the newline, at end of file or on an error. A child that exits
  // silently leaves the line empty, which fails the prefix check.
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  const std::string prefix = "listening ";
  if (!line.starts_with(prefix)) throw std::runtime_error("stand-in said: " + line);
  origin_ = line.substr(prefix.size());

  auto parsed = cabinet::parse_origin(origin_);
  auto client = cabinet::HttpsClient::build(*parsed, settings());
  if (!client) throw std::runtime_error(client.error());
  control_ = std::move(*client);
}

StandIn::~StandIn() {
  // Closing its standard input ends the stand-in; wait for that one process.
  close(stdin_fd_);
  int status = 0;
  waitpid(pid_, &status, 0);
  // With an error_code, a failed removal is reported here and ignored instead of being thrown out
  // of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

cabinet::HttpsSettings StandIn::settings() const {
  cabinet::HttpsSettings s;
  s.ca_file = ca_file_;
  s.time_limit = std::chrono::seconds(10);
  return s;
}

std::string StandIn::call(cabinet::Method method, const std::string& path,
                          const std::string& body) {
  cabinet::HttpRequest r;
  r.method = method;
  r.path = path;
  // An empty body means no body and no content type at all, as the GET and DELETE calls need.
  if (!body.empty()) {
    r.content_type = "application/json";
    r.body = body;
  }
  auto response = run(control_->send(std::move(r)));
  if (!response) throw std::runtime_error("control " + path + ": " + response.error().message);
  // Redirects count as failures too: 204 passes and, having no body, yields "", while 302 throws.
  if (response->status >= 300) {
    throw std::runtime_error("control " + path + " answered " + std::to_string(response->status));
  }
  return response->body.value_or("");
}

// For example, ("AB", "deny", 7) sends {"user_code":"AB","action":"deny","user_id":7}.
void StandIn::device(const std::string& user_code, const std::string& action,
                     std::int64_t user_id) {
  call(cabinet::Method::Post, "/_test/device",
       R"({"user_code":)" + json_string(user_code) + R"(,"action":)" + json_string(action) +
           R"(,"user_id":)" + std::to_string(user_id) + "}");
}

void StandIn::device_limit(int limit) {
  call(cabinet::Method::Post, "/_test/device_limit", R"({"limit":)" + std::to_string(limit) + "}");
}

// Coarser durations convert on the way in: two seconds are sent as 2000.
void StandIn::advance_clock(std::chrono::milliseconds by) {
  call(cabinet::Method::Post, "/_test/clock",
       R"({"advance_ms":)" + std::to_string(by.count()) + "}");
}

void StandIn::telegram_connect(std::int64_t user_id) {
  call(cabinet::Method::Post, "/_test/telegram_connect",
       R"({"user_id":)" + std::to_string(user_id) + "}");
}

void StandIn::expire_access_tokens() {
  call(cabinet::Method::Post, "/_test/expire_access_tokens", "{}");
}

void StandIn::fault(const Fault& f) {
  call(cabinet::Method::Post, "/_test/fault",
       R"({"method":)" + json_string(f.method) + R"(,"path":)" + json_string(f.path) +
           R"(,"status":)" + std::to_string(f.status) + R"(,"body":)" + json_string(f.body) +
           R"(,"content_type":)" + json_string(f.content_type) + R"(,"delivery":)" +
           json_string(f.delivery) + R"(,"delay_ms":)" + std::to_string(f.delay_ms) +
           R"(,"times":)" + std::to_string(f.times) + "}");
}

// No value sends a bare null, while an empty string sends "", so the two stay distinct.
void StandIn::release(std::optional<std::string> body) {
  call(cabinet::Method::Post, "/_test/release",
       R"({"body":)" + (body ? json_string(*body) : std::string("null")) + "}");
}

void StandIn::disable_share(const std::string& code) {
  call(cabinet::Method::Post, "/_test/share_disable", R"({"code":)" + json_string(code) + "}");
}

std::vector<Seen> StandIn::requests() {
  auto seen = json::from_text<std::vector<Seen>>(call(cabinet::Method::Get, "/_test/requests", ""));
  if (!seen) throw std::runtime_error(seen.error().message);
  return *seen;
}

void StandIn::clear_requests() {
  call(cabinet::Method::Delete, "/_test/requests", "");
}

std::string StandIn::sessions() {
  return call(cabinet::Method::Get, "/_test/sessions", "");
}

// The approval goes in before the poll, so a single poll is expected to bring the tokens; any
// other outcome throws.
cabinet::TokenPair StandIn::sign_in(const cabinet::OAuthClient& oauth, std::int64_t user_id) {
  auto code = run(oauth.start_device_flow("test-device", "Linux x86_64"));
  if (!code) throw std::runtime_error(code.error().display());
  device(code->user_code, "approve", user_id);
  auto outcome = run(oauth.poll(code->device_code));
  if (!outcome) throw std::runtime_error(outcome.error().display());
  auto* approved = std::get_if<cabinet::PollOutcome::Approved>(&outcome->kind);
  if (approved == nullptr) throw std::runtime_error("device flow did not end in tokens");
  return approved->tokens;
}

}  // namespace standin
