#pragma once
// The content of settings.json: the paired server's record and the account
// site's language. The file is one JSON object with exactly the keys `vps`
// (the record or null) and `cabinet_locale` (a string or null), in that order,
// laid out in the pretty form with no newline at the end.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "talvor/json/codec.hpp"

namespace talvor::backend {

// The paired server. Every key is required when the record is read.
struct VpsRecord {
  std::string host;  // host name or IP address, as entered or as a pairing code carried it
  std::uint16_t ssh_port = 22;
  std::uint16_t daemon_port = 0;  // HTTPS port of the server program
  std::string host_fingerprint;   // SSH host key recorded at installation; empty after pairing
  std::string spki_sha256;        // the pin of the server's TLS key, hex
  std::string daemon_version;     // recorded by the last install or update; empty after pairing

  friend bool operator==(const VpsRecord&, const VpsRecord&) = default;
};

struct Settings {
  std::optional<VpsRecord> vps;               // none while no server is paired
  std::optional<std::string> cabinet_locale;  // the account's language tag, none until known

  friend bool operator==(const Settings&, const Settings&) = default;
};

// The file's bytes for `settings`.
std::string settings_text(const Settings& settings);

// The settings a file's bytes hold. Never fails: text that is not exactly a
// settings object (damaged JSON, a key twice, a wrong type, a record missing
// a key, anything after the object) reads as empty settings.
Settings read_settings(std::string_view text);

}  // namespace talvor::backend

template <>
struct talvor::json::Record<talvor::backend::VpsRecord> {
  using T = backend::VpsRecord;
  static constexpr std::string_view name = "VpsRecord";
  static constexpr auto fields = std::tuple{required("host", &T::host),
                                            required("ssh_port", &T::ssh_port),
                                            required("daemon_port", &T::daemon_port),
                                            required("host_fingerprint", &T::host_fingerprint),
                                            required("spki_sha256", &T::spki_sha256),
                                            required("daemon_version", &T::daemon_version)};
};

template <>
struct talvor::json::Record<talvor::backend::Settings> {
  using T = backend::Settings;
  static constexpr std::string_view name = "Settings";
  static constexpr auto fields =
      std::tuple{optional("vps", &T::vps), optional("cabinet_locale", &T::cabinet_locale)};
};
