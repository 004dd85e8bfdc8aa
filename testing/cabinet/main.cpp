// The stand-in account site for tests:
//   talvor_cabinet_standin --ca-out FILE [--port N]
// makes a throw-away CA and server certificate, writes the CA certificate to
// FILE, listens on 127.0.0.1 and prints "listening https://127.0.0.1:PORT".
// It ends when its standard input closes, so it never outlives its test.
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
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--ca-out") {
      ca_out = argv[i + 1];
    } else if (flag == "--port") {
      port = std::stoul(argv[i + 1]);
    }
  }
  if (ca_out.empty() || port > 65535) {
    std::cerr << "usage: talvor_cabinet_standin --ca-out FILE [--port N]\n";
    return 2;
  }
  const talvor::testing::TlsIdentity identity = talvor::testing::make_tls_identity();
  std::ofstream(ca_out) << identity.ca_certificate_pem;

  std::thread([] {
    char c = 0;
    while (read(STDIN_FILENO, &c, 1) > 0) {
    }
    std::_Exit(0);
  }).detach();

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
