#include "talvor/installer/answers.hpp"

#include <algorithm>
#include <charconv>

#include "lines.hpp"
#include "talvor/installer/versions.hpp"
#include "talvor/json/utf8.hpp"

namespace talvor::installer::steps {
namespace {

using KeyValues = std::unordered_map<std::string, std::string>;
using proto::ErrorCode;
using proto::Refusal;

const std::string* find(const KeyValues& kv, const std::string& key) {
  auto it = kv.find(key);
  return it == kv.end() ? nullptr : &it->second;
}

bool is_yes(const KeyValues& kv, const std::string& key) {
  const std::string* value = find(kv, key);
  return value != nullptr && *value == "yes";
}

bool is_hex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

}  // namespace

KeyValues parse_kv(std::string_view output) {
  KeyValues kv;
  for (std::string_view line : lines_of(output)) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    kv.insert_or_assign(std::string(json::trim_unicode_space(line.substr(0, equals))),
                        std::string(json::trim_unicode_space(line.substr(equals + 1))));
  }
  return kv;
}

Preflight parse_preflight(std::string_view output) {
  const KeyValues kv = parse_kv(output);
  Preflight p;
  if (const std::string* arch = find(kv, "ARCH")) p.arch = *arch;
  if (const std::string* os = find(kv, "OS")) p.os = *os;
  p.systemd = is_yes(kv, "SYSTEMD");
  p.sha256sum = is_yes(kv, "SHA256SUM");
  p.installed = is_yes(kv, "INSTALLED");
  if (const std::string* free = find(kv, "FREE_MB")) p.free_mb = decimal_or_zero(*free);
  if (const std::string* version = find(kv, "INSTALLED_VERSION");
      version != nullptr && !version->empty() && *version != "unknown") {
    p.installed_version = *version;
  }
  return p;
}

std::vector<Refusal> Preflight::blockers() const {
  std::vector<Refusal> out;
  if (arch != "x86_64") {
    const std::string shown = arch.empty() ? "неизвестен" : arch;
    out.push_back(Refusal(ErrorCode::PreflightArch,
                          "процессор " + shown + " не поддерживается — нужен x86_64")
                      .with("arch", shown));
  }
  if (!systemd) {
    out.emplace_back(ErrorCode::PreflightNoSystemd,
                     "на сервере нет systemd — нужен Ubuntu 22.04+/Debian 12");
  }
  if (!sha256sum)
    out.emplace_back(ErrorCode::PreflightNoSha256sum, "не найден sha256sum (coreutils)");
  if (free_mb > 0 && free_mb < 500) {
    out.push_back(Refusal(ErrorCode::PreflightLowDisk,
                          "мало места на диске: " + std::to_string(free_mb) + " МБ (нужно ≥500 МБ)")
                      .with("mb", free_mb));
  }
  return out;
}

Result<IdentityOutput> parse_identity(std::string_view output) {
  const KeyValues kv = parse_kv(output);
  const std::string* spki = find(kv, "ZUDIZIV_SPKI_SHA256");
  if (spki == nullptr || spki->size() != 64 || !is_hex(*spki)) {
    return std::unexpected(Error::message("daemon did not report a valid SPKI fingerprint"));
  }
  IdentityOutput identity;
  identity.spki_sha256 = *spki;
  if (const std::string* version = find(kv, "ZUDIZIV_VERSION")) identity.version = *version;
  if (const std::string* token = find(kv, "ZUDIZIV_PAIRING_TOKEN"); token && token->size() == 64) {
    identity.pairing_token = json::Secret(*token);
  }
  return identity;
}

}  // namespace talvor::installer::steps
