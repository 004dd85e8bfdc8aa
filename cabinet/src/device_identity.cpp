/*
 * Describes this device for the account site: a readable name made from the host name, and the
 * system and processor fixed when the program is built.
 */
#include <unistd.h>

#include <array>
#include <climits>

#include "talvor/cabinet/oauth.hpp"
#include "talvor/json/utf8.hpp"

namespace talvor::cabinet {

std::string device_name_from_host(std::string_view host_name) {
  std::string name = json::lossy_utf8(host_name);
  // Removed repeatedly: "mac.local.local" becomes "mac".
  constexpr std::string_view suffix = ".local";
  while (std::string_view(name).ends_with(suffix)) name.resize(name.size() - suffix.size());
  return name;
}

DeviceIdentity local_device_identity() {
  std::array<char, HOST_NAME_MAX + 1> buffer{};
  std::string_view host;
  // The last byte stays zero, so even a truncated name is terminated; on failure host stays empty.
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
