// The Host header names the peer as its URL does: IPv6 in brackets, the port
// left out only when it is the https default.
#include <gtest/gtest.h>

#include "talvor/https/transport.hpp"

namespace https = talvor::https;

namespace {

TEST(HostHeader, NamesThePeerAsItsUrlWould) {
  struct Case {
    https::Peer peer;
    const char* expected;
  };
  for (const Case& c :
       {Case{{"ostel.com", 443}, "ostel.com"}, Case{{"ostel.com", 8443}, "ostel.com:8443"},
        Case{{"203.0.113.7", 8443}, "203.0.113.7:8443"},
        Case{{"2001:db8::1", 8443}, "[2001:db8::1]:8443"},
        Case{{"2001:db8::1", 443}, "[2001:db8::1]"}}) {
    EXPECT_EQ(https::host_header(c.peer), c.expected) << c.peer.host << " " << c.peer.port;
  }
}

}  // namespace
