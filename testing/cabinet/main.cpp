// The stand-in account site for tests and the demo:
//   talvor_cabinet_standin --ca-out FILE [--port N] [--until-killed]
// makes a throw-away CA and server certificate, writes the CA certificate to
// FILE, listens on 127.0.0.1 and prints "listening https://127.0.0.1:PORT".
// It ends when its standard input closes, so it never outlives its test;
// with --until-killed it ends on a signal only, for a script that starts it in
// the background and stops it by its pid (scripts/demo-site).
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "server.hpp"
#include "site.hpp"
#include "tls_identity.hpp"

int main(int argc, char** argv) {
  std::string ca_out;
  unsigned long port = 0;
  bool until_killed = false;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--until-killed") {
      until_killed = true;
    } else if (flag == "--ca-out" && i + 1 < argc) {
      ca_out = argv[++i];
    } else if (flag == "--port" && i + 1 < argc) {
      port = std::stoul(argv[++i]);
    }
  }
  if (ca_out.empty() || port > 65535) {
    std::cerr << "usage: talvor_cabinet_standin --ca-out FILE [--port N] [--until-killed]\n";
    return 2;
  }
  const talvor::testing::TlsIdentity identity = talvor::testing::make_tls_identity();
  std::ofstream(ca_out) << identity.ca_certificate_pem;

  if (!until_killed) {
    std::thread([] {
      char c = 0;
      while (read(STDIN_FILENO, &c, 1) > 0) {
      }
      std::_Exit(0);
    }).detach();
  }

  std::optional<talvor::testing::Site> site;
  talvor::testing::serve(identity, static_cast<std::uint16_t>(port),
                         [&site](std::uint16_t bound) -> talvor::testing::Site& {
                           const std::string origin = "https://127.0.0.1:" + std::to_string(bound);
                           site.emplace(origin);
                           std::cout << "listening " << origin << std::endl;
                           return *site;
                         });
  return 0;
}
