#pragma once
// The install run: the one routine that puts the server program on the user's
// server or replaces it there. It connects over SSH, checks the server,
// authorises the maintenance key, provisions the service user, uploads and
// installs the program, has it make its identity, writes and starts the
// service, opens the firewall and waits for the health check, telling its
// caller as each step begins. A first installation and every update run it
// unchanged; only the request differs.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "talvor/installer/answers.hpp"
#include "talvor/installer/errors.hpp"
#include "talvor/installer/ssh.hpp"

namespace talvor::installer {

enum class InstallStep : std::uint8_t {
  Connecting,      // SSH connection and login
  Preflight,       // server checks
  MaintenanceKey,  // the maintenance public key into root's authorized keys
  Provision,       // service user and data directory
  DeliverBinary,   // upload, checksum check, installation of the program
  Identity,        // the program's certificate identity and access token
  Systemd,         // the service unit, enabled and restarted
  Firewall,        // the port opened in an active firewall
  Healthcheck,     // waiting until the program answers
  Done,            // reported after the health check passed
};

// The step's word in the interface's progress events: "connecting",
// "preflight", "maintenance_key", "provision", "deliver_binary", "identity",
// "systemd", "firewall", "healthcheck", "done".
std::string_view step_word(InstallStep step);

// The server program this build carries.
struct DaemonBinary {
  std::string bytes;    // the whole executable
  std::string version;  // the version the application carries

  // SHA-256 of the bytes as 64 lower-case hexadecimal digits.
  std::string sha256() const;
};

struct InstallRequest {
  std::string host;  // as the user typed it
  std::uint16_t ssh_port = 22;
  std::string user;
  ssh::Auth auth;
  DaemonBinary binary;
  std::string maintenance_public_key;  // "ssh-ed25519 AAAA… ostel-talvor-wizard"
  std::optional<std::string> expected_host_fingerprint;  // none on a first contact
  std::uint16_t daemon_port = 8443;
  bool rotate_token = false;  // ask the program for a new access token
};

struct InstallOutcome {
  std::string host_fingerprint;
  steps::IdentityOutput identity;
  bool was_installed = false;  // the preflight found the program already there
};

// Called at the start of each step, on the run's thread; it must not block.
using InstallProgress = std::function<void(InstallStep)>;

// Runs every step in order and stops at the first failure, undoing nothing.
// A changed host key, an unfit server and a newer installed program are typed
// causes of the error; every other failure is its texts, the step's label
// first. The access token the program prints never appears in an error.
//
// Blocks the calling thread for as long as the server takes (the health check
// alone waits up to about two minutes): an asynchronous caller runs it off its
// event loop.
Result<InstallOutcome> install(InstallRequest request, const InstallProgress& progress);

}  // namespace talvor::installer
