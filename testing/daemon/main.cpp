// The stand-in server program: serves the server API on a loopback port over
// TLS and prints the port and the key pin a client needs to pair with it.
//
//   talvor_daemon_standin --token TOKEN [--port N] [--address A] [--identity FILE]
//
// With --identity, the key and certificate are loaded from FILE, or generated
// and written there when it does not exist yet, so the pin stays the same
// between runs.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "standin.hpp"

namespace {

int usage() {
  std::cerr << "usage: talvor_daemon_standin --token TOKEN [--port N] [--address A] "
               "[--identity FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  talvor::standin::StandinOptions options;
  std::string identity_path;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const std::string value = argv[i + 1];
    if (flag == "--token") {
      options.token = value;
    } else if (flag == "--port") {
      options.port = static_cast<std::uint16_t>(std::stoul(value));
    } else if (flag == "--address") {
      options.address = value;
    } else if (flag == "--identity") {
      identity_path = value;
    } else {
      return usage();
    }
  }
  if (options.token.empty() || argc % 2 == 0) return usage();

  if (!identity_path.empty()) {
    auto identity = std::filesystem::exists(identity_path)
                        ? talvor::standin::load_identity(identity_path)
                        : talvor::standin::generate_identity("talvor-standin");
    if (identity && !std::filesystem::exists(identity_path)) {
      if (auto saved = talvor::standin::save_identity(*identity, identity_path); !saved)
        identity = std::unexpected(saved.error());
    }
    if (!identity) {
      std::cerr << identity.error() << "\n";
      return 1;
    }
    options.identity = std::move(*identity);
  }

  talvor::standin::Standin standin(std::move(options));
  // One line a script can read; the token is not printed, the caller chose it.
  std::cout << "listening port=" << standin.port() << " pin=" << standin.pin() << std::endl;
  standin.run();
  return EXIT_SUCCESS;
}
