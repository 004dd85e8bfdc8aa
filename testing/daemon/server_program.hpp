#pragma once
// The stand-in as the installer finds it on a server: the command line of the
// real server program. Its state lives under ZUDIZIV_DATA_DIR (identity/ holds
// the TLS key with its certificate and the access token); the service unit
// gives ZUDIZIV_BIND ("address:port") to serve on.
//
//   zudiziv --version        prints the version
//   zudiziv --init           makes the identity and, the first time, the access
//                            token; prints ZUDIZIV_SPKI_SHA256, ZUDIZIV_VERSION and,
//                            when a token was made, ZUDIZIV_PAIRING_TOKEN
//   zudiziv --rotate-token   the same, always with a new access token
//   zudiziv                  serves the API (and /healthz) until stopped

#include <iosfwd>
#include <string>

namespace talvor::standin {

struct ProgramEnvironment {
  std::string data_dir;  // ZUDIZIV_DATA_DIR
  std::string bind;      // ZUDIZIV_BIND
};

// Runs the command line; returns the process's exit status.
int run_server_program(int argc, char** argv, const ProgramEnvironment& environment,
                       std::ostream& out, std::ostream& err);

}  // namespace talvor::standin
