#pragma once
// One throw-away target server for a test: testing/testhost started as a child
// process, reached on 127.0.0.2. It ends when this object goes, and also when
// the test process dies: closing its standard input is what ends it.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "talvor/installer/ssh.hpp"

namespace testhost {

class TestHost {
 public:
  // `options`: more of the test host's options (--address, --daemon-port).
  explicit TestHost(const std::string& variant = "plain",
                    const std::vector<std::string>& options = {});
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  const std::string& address() const { return address_; }
  std::uint16_t ssh_port() const { return ssh_port_; }
  // Where the target's port 8443 is reached from here.
  std::uint16_t daemon_port() const { return daemon_port_; }
  // The host key's fingerprint as ssh-keygen prints it on the target.
  const std::string& fingerprint() const { return fingerprint_; }
  const std::string& root_password() const { return password_; }
  // The user an installation logs in as: root, but deploy (with the same
  // password) in the non-root variant.
  const std::string& login_user() const { return user_; }

  // Gives the target a new host key; returns its fingerprint.
  std::string rekey();

  talvor::installer::Result<talvor::installer::ssh::SshSession> connect(
      const talvor::installer::ssh::Auth& auth,
      const std::optional<std::string>& expected_fingerprint = std::nullopt) const;
  // Logged in as root with the password; throws when that fails.
  talvor::installer::ssh::SshSession root_session() const;
  // A script's standard output through a new root session; throws when it fails.
  std::string shell(const std::string& script) const;

 private:
  std::string read_line();

  pid_t pid_ = -1;
  int to_host_ = -1;
  int from_host_ = -1;
  std::string address_;
  std::uint16_t ssh_port_ = 0;
  std::uint16_t daemon_port_ = 0;
  std::string fingerprint_;
  std::string password_;
  std::string user_;
};

}  // namespace testhost
