/*
 * Turns what the server's scripts print into typed facts, and those facts into refusals. Both
 * readers, parse_preflight and parse_identity, copy their values out of the map that parse_kv
 * builds; the first lets bad input fall back to defaults, the second fails without a well-formed
 * fingerprint. read_preflight adds what the login shell printed, so a result of parse_preflight
 * alone never earns that refusal. Processor, user and program names are kept raw and escaped only
 * as blockers writes them into a message.
 */
#include "talvor/installer/answers.hpp"

#include <algorithm>
#include <charconv>

#include "lines.hpp"
#include "talvor/installer/versions.hpp"
#include "talvor/json/error_text.hpp"
#include "talvor/json/utf8.hpp"

namespace talvor::installer::steps {
namespace {

using KeyValues = std::unordered_map<std::string, std::string>;
using proto::ErrorCode;
using proto::Refusal;

// The pointer reaches into the map, so it holds only while the map lives unchanged; null tells a
// missing key from one with an empty value.
const std::string* find(const KeyValues& kv, const std::string& key) {
  auto it = kv.find(key);
  return it == kv.end() ? nullptr : &it->second;
}

bool is_yes(const KeyValues& kv, const std::string& key) {
  const std::string* value = find(kv, key);
  return value != nullptr && *value == "yes";
}

// Gives no id for malformed text, where decimal_or_zero would answer 0, which blockers takes for
// root. Ten digits are enough for a 32-bit id (at most 4294967295) and cannot overflow 64 bits;
// "+0" is turned down for its sign.
std::optional<std::uint64_t> user_id(const std::string& text) {
  if (text.empty() || text.size() > 10 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return decimal_or_zero(text);
}

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    // A space at position 0 is a leading or doubled one, so no empty word is stored: "curl  su"
    // gives "curl" and "su".
    if (space != 0) words.emplace_back(text.substr(0, space));
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  return words;
}

std::string joined(const std::vector<std::string>& words, std::string_view separator) {
  std::string out;
  for (const std::string& word : words) {
    if (!out.empty()) out += separator;
    out += word;
  }
  return out;
}

// The Debian and Ubuntu package of each program the preflight looks for.
std::string package_of(std::string_view tool) {
  if (tool == "su") return "util-linux";
  if (tool == "useradd") return "passwd";
  if (tool == "install" || tool == "chown") return "coreutils";
  return std::string(tool);
}

// A line of the server's own text, cut so that a message stays readable.
std::string shortened(std::string line) {
  constexpr std::size_t most = 120;
  if (line.size() <= most) return line;
  // line[cut] is the first byte dropped; while it continues a UTF-8 character, the cut moves back.
  // With one ASCII letter before two-byte Cyrillic ones, byte 120 is the second half of a letter,
  // so 119 bytes are kept.
  std::size_t cut = most;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return line.substr(0, cut) + "…";
}

// A word the server wrote (its processor, its user, a program's name) as a
// refusal shows it: valid UTF-8, bounded, its control bytes escaped, since
// the refusal reaches the interface, the log and a terminal.
std::string printable(std::string_view server_text) {
  return json::quoted_in_error(json::lossy_utf8(server_text), json::QuoteMark::AsIs);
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
  // An empty version or the word "unknown" counts as none, so install has no version to compare
  // for a downgrade, though `installed` may still be true.
  if (const std::string* version = find(kv, "INSTALLED_VERSION");
      version != nullptr && !version->empty() && *version != "unknown") {
    p.installed_version = *version;
  }
  if (const std::string* uid = find(kv, "LOGIN_UID")) p.login_uid = user_id(*uid);
  if (const std::string* user = find(kv, "LOGIN_USER")) p.login_user = *user;
  if (const std::string* missing = find(kv, "MISSING_TOOLS")) p.missing_tools = words_of(*missing);
  return p;
}

Preflight read_preflight(const ssh::CommandOutput& output) {
  Preflight p = parse_preflight(output.stdout_text);
  if (!output.login_output.empty()) {
    // Output of blank lines only still sets the field, to an empty text, so blockers refuses a
    // talking login shell all the same.
    p.login_output = shortened(ssh::first_meaningful_line(output.login_output).value_or(""));
  }
  return p;
}

// The checks are independent and none returns early, so one run names every problem found.
std::vector<Refusal> Preflight::blockers() const {
  std::vector<Refusal> out;
  if (arch != "x86_64") {
    const std::string shown = arch.empty() ? "неизвестен" : printable(arch);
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
  // 0 means unknown and passes; 499 is refused and 500 is not.
  if (free_mb > 0 && free_mb < 500) {
    out.push_back(Refusal(ErrorCode::PreflightLowDisk,
                          "мало места на диске: " + std::to_string(free_mb) + " МБ (нужно ≥500 МБ)")
                      .with("mb", free_mb));
  }
  // The id decides, not the name, so an account of another name with id 0 passes; without a
  // readable id the check is skipped.
  if (login_uid && *login_uid != 0) {
    const std::string user =
        login_user.empty() ? "uid " + std::to_string(*login_uid) : printable(login_user);
    out.push_back(Refusal(ErrorCode::PreflightNotRoot,
                          "вход выполнен под " + user +
                              ", а установке нужен root: войдите как root (sudo установщик не "
                              "использует)")
                      .with("user", user));
  }
  if (!missing_tools.empty()) {
    std::vector<std::string> packages;
    for (const std::string& tool : missing_tools) {
      // Several programs can share a package: missing install, chown and curl give "coreutils
      // curl", each package once, in the order first met.
      std::string package = package_of(tool);
      if (std::find(packages.begin(), packages.end(), package) == packages.end()) {
        packages.push_back(std::move(package));
      }
    }
    const std::string tools = printable(joined(missing_tools, ", "));
    out.push_back(Refusal(ErrorCode::PreflightMissingTools,
                          "на сервере нет программ, нужных установке: " + tools +
                              " — установите их (Debian, Ubuntu: apt install " +
                              printable(joined(packages, " ")) + ")")
                      .with("tools", tools)
                      .with("packages", printable(joined(packages, " "))));
  }
  if (login_output) {
    out.push_back(Refusal(ErrorCode::PreflightLoginOutput,
                          "оболочка сервера печатает текст при входе по SSH («" + *login_output +
                              "»), и передача программы по SFTP так не работает: уберите этот "
                              "вывод из ~/.bashrc или ~/.profile пользователя либо печатайте его "
                              "только в интерактивном сеансе")
                      .with("line", *login_output));
  }
  return out;
}

Result<IdentityOutput> parse_identity(std::string_view output) {
  const KeyValues kv = parse_kv(output);
  const std::string* spki = find(kv, "ZUDIZIV_SPKI_SHA256");
  // The length is tested as well because is_hex accepts an empty text. The error is a fixed text
  // that quotes nothing of the output, which may hold the access token.
  if (spki == nullptr || spki->size() != 64 || !is_hex(*spki)) {
    return std::unexpected(Error::message("daemon did not report a valid SPKI fingerprint"));
  }
  IdentityOutput identity;
  identity.spki_sha256 = *spki;
  if (const std::string* version = find(kv, "ZUDIZIV_VERSION")) identity.version = *version;
  // A token of any other length is left out and the read still succeeds, just as when no token was
  // printed.
  if (const std::string* token = find(kv, "ZUDIZIV_PAIRING_TOKEN"); token && token->size() == 64) {
    identity.pairing_token = json::Secret(*token);
  }
  return identity;
}

}  // namespace talvor::installer::steps
