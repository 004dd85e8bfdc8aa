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

  // The refusals this server earns, in this order: 246 (not x86_64), 247 (no
  // systemd), 248 (no sha256sum), 249 (less than 500 MB free, when known).
  std::vector<proto::Refusal> blockers() const;

  friend bool operator==(const Preflight&, const Preflight&) = default;
};

// Never fails: a missing or malformed line leaves its field at the default.
Preflight parse_preflight(std::string_view output);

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
