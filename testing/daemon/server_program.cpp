/*
 * Checks the command line and the environment, then prints the version, prepares the identity and
 * token files, or serves with them. Preparing has to come first: serving only loads the two files
 * and fails if either is missing. The helpers return their errors as text, and the two commands
 * write them to `err`. Exit status 1 means that a step failed, 2 that the arguments or the
 * environment are wrong.
 */
#include "server_program.hpp"

#include <openssl/rand.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include "identity.hpp"
#include "port_number.hpp"
#include "standin.hpp"
#include "talvor/json/hex.hpp"

namespace talvor::standin {
namespace {

namespace fs = std::filesystem;

constexpr const char* version = TALVOR_STANDIN_VERSION;

struct Paths {
  fs::path identity;
  fs::path token;
};

Paths paths_of(const std::string& data_dir) {
  const fs::path dir = fs::path(data_dir) / "identity";
  return {dir / "server.pem", dir / "token"};
}

// RAND_bytes reports success with 1 alone, so any other result counts as failure. The 32 bytes
// become 64 hex digits.
std::expected<std::string, std::string> new_token() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    return std::unexpected("no random bytes for a token");
  }
  return json::lower_hex(bytes);
}

// Only the first line counts, and getline drops the newline that write_token adds. An empty file
// is treated like a missing one.
std::expected<std::string, std::string> read_token(const fs::path& path) {
  std::ifstream file(path);
  std::string token;
  if (!file || !std::getline(file, token) || token.empty()) {
    return std::unexpected("no access token in " + path.string() + ": run --init first");
  }
  return token;
}

std::expected<void, std::string> write_token(const fs::path& path, const std::string& token) {
  // With this mask a newly created token file gets mode 0600, readable by its owner only. The mask
  // belongs to the whole process, so it is put back as soon as the file is open. A file that
  // already exists keeps its mode.
  const mode_t previous = umask(077);
  std::ofstream file(path, std::ios::trunc);
  umask(previous);
  // A failed open is caught here too, since writing to such a stream fails.
  if (!(file << token << "\n")) return std::unexpected("cannot write " + path.string());
  return {};
}

std::expected<Identity, std::string> identity_at(const fs::path& path) {
  // An existing file is loaded or its error returned; it is never replaced. A new identity would
  // change the pin that clients were given.
  if (fs::exists(path)) return load_identity(path.string());
  auto made = generate_identity("zudiziv");
  if (!made) return made;
  if (auto saved = save_identity(*made, path.string()); !saved) {
    return std::unexpected(saved.error());
  }
  return made;
}

// --init and --rotate-token: the identity is made once and kept; the token is
// made the first time, or every time when rotating.
int make_identity(const std::string& data_dir, bool rotate, std::ostream& out, std::ostream& err) {
  const Paths paths = paths_of(data_dir);
  // The error is dropped because a missing directory shows up in the next steps, when the identity
  // or the token can't be saved.
  std::error_code ignored;
  fs::create_directories(paths.identity.parent_path(), ignored);
  auto identity = identity_at(paths.identity);
  if (!identity) {
    err << identity.error() << "\n";
    return 1;
  }
  std::optional<std::string> issued;
  if (rotate || !fs::exists(paths.token)) {
    auto token = new_token();
    if (!token) {
      err << token.error() << "\n";
      return 1;
    }
    if (auto written = write_token(paths.token, *token); !written) {
      err << written.error() << "\n";
      return 1;
    }
    // Set only after the token is on disk, so a token that is printed is also the one the server
    // will read.
    issued = *token;
  }
  // Printed last, so a failed run leaves nothing on `out`. A token kept from an earlier run is not
  // shown again.
  out << "ZUDIZIV_SPKI_SHA256=" << identity->pin << "\n";
  out << "ZUDIZIV_VERSION=" << version << "\n";
  if (issued) out << "ZUDIZIV_PAIRING_TOKEN=" << *issued << "\n";
  return 0;
}

int serve(const ProgramEnvironment& environment, std::ostream& out, std::ostream& err) {
  // The last colon splits off the port, so an IPv6 address keeps its own: "[::1]:8443" gives
  // "[::1]" and 8443. Without a colon there is no port and the value is refused.
  const std::size_t colon = environment.bind.rfind(':');
  const auto port = colon == std::string::npos
                        ? std::nullopt
                        : parse_port(std::string_view(environment.bind).substr(colon + 1));
  if (!port) {
    err << "ZUDIZIV_BIND must be address:port, not \"" << environment.bind << "\"\n";
    return 2;
  }
  const Paths paths = paths_of(environment.data_dir);
  auto identity = load_identity(paths.identity.string());
  auto token = read_token(paths.token);
  if (!identity || !token) {
    // When both loads fail, only the identity's error is written.
    err << (identity ? token.error() : identity.error()) << "\n";
    return 1;
  }
  StandinOptions options;
  options.token = *token;
  options.identity = std::move(*identity);
  options.address = environment.bind.substr(0, colon);
  options.port = *port;
  Standin standin(std::move(options));
  // std::endl flushes the line before run() takes over, so whoever started the program sees it
  // while the server is running.
  out << "zudiziv " << version << " listening on " << environment.bind << " pin " << standin.pin()
      << std::endl;
  standin.pace_lab(std::chrono::milliseconds(400));
  standin.run();
  return 0;
}

}  // namespace

int run_server_program(int argc, char** argv, const ProgramEnvironment& environment,
                       std::ostream& out, std::ostream& err) {
  const std::string flag = argc > 1 ? argv[1] : "";
  if (argc > 2 ||
      (!flag.empty() && flag != "--version" && flag != "--init" && flag != "--rotate-token")) {
    err << "usage: zudiziv [--version | --init | --rotate-token]\n";
    return 2;
  }
  // Answered before the data directory is checked, so the version can be asked for without any
  // environment set.
  if (flag == "--version") {
    out << version << "\n";
    return 0;
  }
  if (environment.data_dir.empty()) {
    err << "ZUDIZIV_DATA_DIR is not set\n";
    return 2;
  }
  if (flag.empty()) return serve(environment, out, err);
  // Only --init and --rotate-token are left at this point, so one comparison tells them apart.
  return make_identity(environment.data_dir, flag == "--rotate-token", out, err);
}

}  // namespace talvor::standin
