#pragma once
// The installer reads a script's answer only as lines KEY=VALUE; these are
// the readers of that form and of the two answers whose content matters: the
// preflight's facts about the server and the program's identity.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "talvor/installer/errors.hpp"
#include "talvor/installer/ssh.hpp"
#include "talvor/json/secret.hpp"
#include "talvor/proto/refusal.hpp"

namespace talvor::installer::steps {

// Every line with "=": the key before the first "=", the value after it, both
// trimmed of Unicode white space; a repeated key keeps its last value.
std::unordered_map<std::string, std::string> parse_kv(std::string_view output);

struct Preflight {
  std::string arch;
  std::string os = "unknown";
  std::optional<std::string> installed_version;
  std::uint64_t free_mb = 0;  // megabytes free under /var; 0 when unknown
  bool systemd = false;
  bool sha256sum = false;
  bool installed = false;
  // The login's user id and name; no id when the answer gave none.
  std::optional<std::uint64_t> login_uid;
  std::string login_user;
  // The programs that the later steps run and the server lacks (curl for the
  // health check among them).
  std::vector<std::string> missing_tools;
  // The first meaningful line of what the login shell printed before the
  // script began (empty when it printed only blank lines); none when silent.
  std::optional<std::string> login_output;

  // The refusals this server earns, in this order: 246 (not x86_64), 247 (no
  // systemd), 248 (no sha256sum), 249 (less than 500 MB free, when known),
  // 251 (the login is not root), 252 (programs missing), 253 (the login shell
  // prints, which breaks the upload).
  std::vector<proto::Refusal> blockers() const;

  friend bool operator==(const Preflight&, const Preflight&) = default;
};

// Never fails: a missing or malformed line leaves its field at the default.
Preflight parse_preflight(std::string_view output);

// The preflight script's whole result: its answer, and whether the login
// shell printed before it.
Preflight read_preflight(const ssh::CommandOutput& output);

struct IdentityOutput {
  std::string version;                        // possibly empty
  std::string spki_sha256;                    // 64 hexadecimal digits, as printed
  std::optional<json::Secret> pairing_token;  // present when the program issued a new one

  friend bool operator==(const IdentityOutput&, const IdentityOutput&) = default;
};

// Fails with "daemon did not report a valid SPKI fingerprint" unless
// ZUDIZIV_SPKI_SHA256 holds exactly 64 hexadecimal digits.
Result<IdentityOutput> parse_identity(std::string_view output);

}  // namespace talvor::installer::steps
