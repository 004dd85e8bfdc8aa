// The installer's readers of a script's output, which the server writes:
// KEY=VALUE lines, the preflight's facts and the program's identity. Keys and
// values stay on their line and are trimmed; the preflight's refusals are
// printable; an identity read has a 64-digit pin, and a refused one never
// repeats the access token the output carried.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_rules.hpp"
#include "talvor/installer/answers.hpp"

namespace steps = talvor::installer::steps;

namespace {

void check_line(std::string_view piece, std::string_view what) {
  if (piece.find('\n') != std::string_view::npos) talvor::fuzz::broken(what, piece);
}

void check_printable(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) talvor::fuzz::broken("a refusal is printable", text);
  }
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view output(reinterpret_cast<const char*>(data), size);
  for (const auto& [key, value] : steps::parse_kv(output)) {
    check_line(key, "a key stays on its line");
    check_line(value, "a value stays on its line");
    if (key.find('=') != std::string::npos) talvor::fuzz::broken("a key holds no '='", key);
  }
  for (const auto& refusal : steps::parse_preflight(output).blockers()) {
    check_printable(refusal.message());
  }
  const auto identity = steps::parse_identity(output);
  if (identity) {
    if (identity->spki_sha256.size() != 64) talvor::fuzz::broken("the pin has 64 digits", "");
    for (char c : identity->spki_sha256) {
      if (!is_hex(c)) talvor::fuzz::broken("the pin is hexadecimal", identity->spki_sha256);
    }
    return 0;
  }
  const auto kv = steps::parse_kv(output);
  const auto token = kv.find("ZUDIZIV_PAIRING_TOKEN");
  if (token != kv.end() && token->second.size() >= 8) {
    const std::string text = identity.error().text();
    if (text.find(token->second) != std::string::npos) {
      talvor::fuzz::broken("a refusal holds no access token", text);
    }
  }
  return 0;
}
