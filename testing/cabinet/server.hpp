#pragma once
// The stand-in's network side: TLS on a loopback port, HTTP/1.1 requests
// handed to the Site one at a time, replies delivered whole, late, cut short
// or not at all as the Site says.

#include <cstdint>
#include <functional>

#include "site.hpp"
#include "tls_identity.hpp"

namespace talvor::testing {

// Serves until the process ends. Port 0 picks a free one; once it is bound,
// `open_site` receives it and returns the site to serve.
void serve(const TlsIdentity& identity, std::uint16_t port,
           const std::function<Site&(std::uint16_t bound_port)>& open_site);

}  // namespace talvor::testing
