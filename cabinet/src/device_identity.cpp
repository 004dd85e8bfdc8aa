#include <unistd.h>

#include <array>
#include <climits>

#include "talvor/cabinet/oauth.hpp"

namespace talvor::cabinet {

namespace {

// Decodes UTF-8, putting U+FFFD in place of each invalid sequence.
std::string lossy_utf8(std::string_view bytes) {
  static constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    std::size_t len = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b0 < 0x80) {
      len = 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    }
    if (len == 0) {
      out += replacement;
      ++i;
      continue;
    }
    // The longest valid prefix of a broken sequence is replaced as one.
    std::size_t good = 1;
    while (good < len && i + good < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i + good]);
      const unsigned char min = good == 1 ? lo : 0x80;
      const unsigned char max = good == 1 ? hi : 0xBF;
      if (b < min || b > max) break;
      ++good;
    }
    if (good == len) {
      out.append(bytes.substr(i, len));
    } else {
      out += replacement;
    }
    i += good;
  }
  return out;
}

}  // namespace

std::string device_name_from_host(std::string_view host_name) {
  std::string name = lossy_utf8(host_name);
  constexpr std::string_view suffix = ".local";
  while (std::string_view(name).ends_with(suffix)) name.resize(name.size() - suffix.size());
  return name;
}

DeviceIdentity local_device_identity() {
  std::array<char, HOST_NAME_MAX + 1> buffer{};
  std::string_view host;
  if (gethostname(buffer.data(), buffer.size() - 1) == 0) host = buffer.data();
#if defined(__APPLE__)
  constexpr std::string_view system = "macOS";
#else
  constexpr std::string_view system = "Linux";
#endif
#if defined(__aarch64__)
  constexpr std::string_view arch = "aarch64";
#else
  constexpr std::string_view arch = "x86_64";
#endif
  return {device_name_from_host(host), std::string(system) + " " + std::string(arch)};
}

}  // namespace talvor::cabinet
