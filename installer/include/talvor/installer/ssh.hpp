#pragma once
// The installer's one SSH connection to the user's server: log in with a
// password or a private key, check the server's host key against the one
// recorded at the first installation (or record it), run each step as a shell
// script fed to "sh -s", and upload the server program over SFTP.
//
// The calls block the calling thread until the server answers or the
// connection's inactivity limit (300 s) passes: an asynchronous caller runs
// them off its event loop. One caller at a time uses a session.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "talvor/installer/errors.hpp"
#include "talvor/json/secret.hpp"

struct ssh_session_struct;

namespace talvor::installer::ssh {

struct PasswordAuth {
  json::Secret password;
};

// A private key in any form libssh reads (this application makes OpenSSH keys).
struct KeyAuth {
  json::Secret private_key;
  std::optional<json::Secret> passphrase;
};

using Auth = std::variant<PasswordAuth, KeyAuth>;

// The most a script's run keeps of each output stream. The installer's
// scripts print a few lines; a server that floods a channel costs no more.
inline constexpr std::size_t output_limit = 256 * 1024;

// What one script left behind. `exit_status` is 255 when the server sent none.
// Each stream keeps at most `output_limit` bytes; the rest is read and dropped.
struct CommandOutput {
  std::string stdout_text;
  std::string stderr_text;
  std::uint32_t exit_status = 255;
  // What the account's login shell printed on standard output before the
  // script began (a shell profile that talks, as ~/.bashrc may over SSH). It
  // is kept out of `stdout_text`; what such a profile prints on standard
  // error is dropped, so that a failing step reports its own line.
  std::string login_output = {};

  // The standard output when the exit status is 0; otherwise the error
  // "{what}: команда на сервере завершилась с кодом {status} — {line}", the line
  // being the first meaningful one of standard error, else of standard output.
  Result<std::string> require(std::string_view what) const;
};

// The first line of the text that is not blank, trimmed of Unicode white
// space; lines end at "\n", a "\r" before it going with it.
std::optional<std::string> first_meaningful_line(std::string_view text);

// The host-key check: with no expected fingerprint any key is accepted (and
// recorded by the caller); otherwise the presented fingerprint must equal it
// exactly, case included. An empty expected text matches no key.
std::expected<void, HostKeyChanged> check_host_key(const std::optional<std::string>& expected,
                                                   const std::string& presented);

class SshSession {
 public:
  // Connects, checks the host key before any credential is sent, and logs in.
  // The host and user go to the SSH client as they are; no shell sees them.
  static Result<SshSession> connect(const std::string& host, std::uint16_t port,
                                    const std::string& user, const Auth& auth,
                                    const std::optional<std::string>& expected_fingerprint);

  // Runs the script as the standard input of "sh -s" on a channel of its own
  // and collects both output streams (invalid UTF-8 replaced) and the exit status.
  Result<CommandOutput> run(std::string_view script);

  // Writes the bytes to the remote path over SFTP (created or truncated,
  // readable by its owner only), on a channel of its own.
  Result<void> upload(const std::string& remote_path, std::string_view bytes);

  // "SHA256:" and the unpadded base64 SHA-256 of the host key the server presented.
  const std::string& host_fingerprint() const { return host_fingerprint_; }

  SshSession(SshSession&&) noexcept;
  SshSession& operator=(SshSession&&) noexcept;
  ~SshSession();

 private:
  struct Close {
    void operator()(ssh_session_struct* session) const;
  };
  SshSession(std::string host_fingerprint, std::unique_ptr<ssh_session_struct, Close> handle);

  std::string host_fingerprint_;
  std::unique_ptr<ssh_session_struct, Close> handle_;
};

}  // namespace talvor::installer::ssh
