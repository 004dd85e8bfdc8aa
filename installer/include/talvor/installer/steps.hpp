#pragma once
// Everything the installer does on the server is a short POSIX shell script,
// built here as text and run as the standard input of "sh -s". The scripts,
// the service unit and the paths are an interface with the server program and
// its host, so they are fixed texts; what a script is given from outside
// (a key line, a path) goes in quoted for the shell or is a fixed constant.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvor::installer::steps {

inline constexpr std::string_view SERVICE_NAME = "zudiziv";
inline constexpr std::string_view UNIT_PATH = "/etc/systemd/system/zudiziv.service";
inline constexpr std::string_view SERVICE_USER = "ostel-talvor";
inline constexpr std::string_view DATA_DIR = "/var/lib/ostel-talvor";
inline constexpr std::string_view BINARY_PATH = "/usr/local/bin/zudiziv";
// The address in the unit's Documentation= line: the maker's web site.
inline constexpr std::string_view DOCUMENTATION_URL = "https://ostel.com";

// The text as one single-quoted shell word: every "'" is written "'\''".
std::string sh_quote(std::string_view text);

// "/tmp/zudiziv-upload-" followed by the nonce.
std::string staging_path(std::string_view nonce);

// Reports ARCH, OS, SYSTEMD, SHA256SUM, FREE_MB, INSTALLED and INSTALLED_VERSION.
std::string preflight_script();

// Adds the public-key line to root's authorized keys unless a line equal to it is there.
std::string maintenance_key_script(std::string_view public_key_line);

// Creates the service user when missing and its data directory.
std::string provision_script();

// Checks the staged upload against the program's SHA-256, installs it and
// removes the staged file on every path.
std::string install_staged_script(std::string_view staging_path, std::string_view sha256);

// Runs the program once as the service user with "--init", or "--rotate-token".
std::string identity_script(bool rotate);

// The service unit; the program binds the given address ("0.0.0.0:{port}").
std::string unit_file(std::string_view bind_address);

// Writes the unit, switches time synchronisation on, enables and restarts the service.
std::string systemd_script(std::string_view unit);

// Opens the port in an active ufw or firewalld; always ends with status 0.
std::string firewall_script(std::uint16_t port);

// Waits up to about two minutes for "ok" from /healthz on the server itself;
// on failure prints the service's last journal lines after "JOURNAL<<".
std::string healthcheck_script(std::uint16_t port);

// Stops and removes the service, the unit and the program; with `purge` also
// the data directory; with a key line, that line from root's authorized keys.
std::string uninstall_script(bool purge, const std::optional<std::string>& public_key_line);

}  // namespace talvor::installer::steps
