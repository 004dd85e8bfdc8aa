#pragma once
// A throw-away certificate authority and a server certificate it signed, made
// at start-up and kept in memory. Only the CA certificate (public) is written
// out, for the test that wants to trust this server and nothing else.

#include <string>

namespace talvor::testing {

struct TlsIdentity {
  std::string ca_certificate_pem;
  std::string server_certificate_pem;  // for 127.0.0.1 and localhost
  std::string server_key_pem;          // never leaves the process
};

// Throws std::runtime_error when OpenSSL fails.
TlsIdentity make_tls_identity();

}  // namespace talvor::testing
