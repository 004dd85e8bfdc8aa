/*
 * Starts the test host as a child process with one pipe to its standard input and one from its
 * standard output, and turns the line it first prints into the values the accessors return. Later
 * commands such as the re-key use the same pipes, one line out and one line back, while logins and
 * scripts go over SSH to the reported address and port. Both paths rely on the constructor having
 * read that first line.
 */
#include "test_host.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testhost {

namespace installer = talvor::installer;
namespace ssh = talvor::installer::ssh;

namespace {

std::map<std::string, std::string> fields_of(const std::string& line) {
  std::map<std::string, std::string> fields;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    // Only the first '=' splits, so a value may itself contain '='. Words without one, such as the
    // leading "ready", are skipped.
    const std::size_t equals = word.find('=');
    if (equals != std::string::npos) fields[word.substr(0, equals)] = word.substr(equals + 1);
  }
  return fields;
}

std::uint16_t port_of(const std::string& text) {
  return static_cast<std::uint16_t>(std::stoul(text));
}

}  // namespace

TestHost::TestHost(const std::string& variant, const std::vector<std::string>& options) {
  // A test host that died must fail the test, not end the test process.
  signal(SIGPIPE, SIG_IGN);
  int in[2];
  int out[2];
  // Close-on-exec leaves the child only the copies made by dup2. If it inherited in[1], it would
  // hold its own input open and never see it end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::vector<std::string> args{TALVOR_TESTHOST, "--variant", variant};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must not change before the spawn.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With out[1] still open here, read_line would block forever after the host died instead of
  // seeing the end of the stream.
  close(in[0]);
  close(out[1]);
  to_host_ = in[1];
  from_host_ = out[0];
  if (spawned != 0) throw std::runtime_error("cannot start " + args[0]);

  const std::string line = read_line();
  if (!line.starts_with("ready ")) throw std::runtime_error("test host said: " + line);
  auto fields = fields_of(line);
  address_ = fields.at("address");
  ssh_port_ = port_of(fields.at("ssh_port"));
  daemon_port_ = port_of(fields.at("daemon_port"));
  password_ = fields.at("password");
  user_ = fields.at("user");
  fingerprint_ = fields.at("fingerprint");
}

TestHost::~TestHost() {
  // Must come before waitpid: the host runs until its input ends, so waiting first would hang.
  close(to_host_);
  close(from_host_);
  int status = 0;
  waitpid(pid_, &status, 0);
}

std::string TestHost::read_line() {
  std::string line;
  char c = 0;
  while (true) {
    // One byte per read takes nothing past the newline, so no buffer has to be kept between calls.
    const ssize_t n = read(from_host_, &c, 1);
    if (n == 1 && c != '\n') {
      line += c;
    } else if (n == 1 || !line.empty()) {
      return line;
    } else {
      throw std::runtime_error("the test host ended");
    }
  }
}

std::string TestHost::rekey() {
  const std::string command = "rekey\n";
  // With SIGPIPE ignored, writing to a dead host returns -1 and ends up in this throw.
  if (write(to_host_, command.data(), command.size()) != static_cast<ssize_t>(command.size())) {
    throw std::runtime_error("the test host ended");
  }
  const std::string line = read_line();
  if (!line.starts_with("rekeyed ")) throw std::runtime_error("test host said: " + line);
  // Replaces the stored value too, so fingerprint() agrees with the new key.
  fingerprint_ = fields_of(line).at("fingerprint");
  return fingerprint_;
}

installer::Result<ssh::SshSession> TestHost::connect(
    const ssh::Auth& auth, const std::optional<std::string>& expected_fingerprint) const {
  return ssh::SshSession::connect(address_, ssh_port_, "root", auth, expected_fingerprint);
}

ssh::SshSession TestHost::root_session() const {
  auto session = connect(ssh::PasswordAuth{talvor::json::Secret(password_)});
  if (!session) throw std::runtime_error("root login: " + session.error().text());
  return std::move(*session);
}

std::string TestHost::shell(const std::string& script) const {
  auto session = root_session();
  auto output = session.run(script);
  if (!output) throw std::runtime_error("shell: " + output.error().text());
  auto text = output->require("shell");
  if (!text) throw std::runtime_error(text.error().text());
  return *text;
}

}  // namespace testhost
