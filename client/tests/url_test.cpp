// The URL pieces: which server addresses are accepted, and how outside values
// are encoded so they cannot change the request's path or query.
#include "talvor/client/url.hpp"

#include <gtest/gtest.h>

#include "case_name.hpp"

namespace client = talvor::client;

namespace {

struct HostCase {
  const char* name;
  // A std::string and not a C string, because two cases carry a NUL inside the host and need its
  // full length.
  std::string host;
  bool valid;
  // GoogleTest finds this friend by argument-dependent lookup and prints the case's name instead
  // of its raw bytes.
  friend void PrintTo(const HostCase& c, std::ostream* os) { *os << c.name; }
};

class Hosts : public testing::TestWithParam<HostCase> {};

TEST_P(Hosts, OnlyNamesAndAddresses) {
  EXPECT_EQ(client::is_valid_host(GetParam().host), GetParam().valid) << GetParam().host;
}

INSTANTIATE_TEST_SUITE_P(
    Url, Hosts,
    testing::Values(HostCase{"IPv4", "203.0.113.7", true},
                    HostCase{"host name", "vps-1.example.com", true},
                    HostCase{"single label", "localhost", true},
                    HostCase{"IPv6 in brackets", "[2001:db8::1]", true},
                    HostCase{"IPv6 loopback in brackets", "[::1]", true},
                    HostCase{"bare IPv6", "2001:db8::1", false}, HostCase{"empty", "", false},
                    HostCase{"user info", "evil.com@vps.example", false},
                    HostCase{"with a port", "vps.example:8443", false},
                    HostCase{"with a path", "vps.example/x", false},
                    HostCase{"with a query", "vps.example?a=b", false},
                    HostCase{"with a fragment", "vps.example#x", false},
                    HostCase{"white space", "vps .example", false},
                    HostCase{"trailing newline", "vps.example\n", false},
                    HostCase{"empty label", "vps..example", false},
                    HostCase{"hyphen at a label's edge", "-vps.example", false},
                    HostCase{"digits that are no IPv4 address", "1.2.3", false},
                    HostCase{"IPv4 out of range", "256.1.1.1", false},
                    HostCase{"IPv4 in hexadecimal parts", "0x7f.1", false},
                    HostCase{"IPv4 as one hexadecimal number", "0x7f000001", false},
                    HostCase{"IPv4 with a hexadecimal part", "0x7f.0.0.1", false},
                    HostCase{"IPv4 with upper-case hexadecimal", "0X7F.0.0.1", false},
                    HostCase{"a name that merely starts like hexadecimal", "0xide.example", true},
                    HostCase{"a name of hexadecimal letters", "cafe.example", true},
                    HostCase{"brackets around junk", "[vps]", false},
                    HostCase{"IPv4 then a NUL and junk", std::string("17.0.0.1\0 x", 11), false},
                    HostCase{"IPv6 then a NUL and junk", std::string("[::1\0 x]", 8), false}),
    CaseName{});

// TLS server name indication carries host names, not IP addresses, so the two kinds must be told
// apart. The literal test takes IPv6 with its brackets; bare_host strips them and leaves a name as
// it is.
TEST(Url, IpLiteralsGetNoServerName) {
  EXPECT_TRUE(client::is_ip_literal("127.0.0.1"));
  EXPECT_TRUE(client::is_ip_literal("[::1]"));
  EXPECT_FALSE(client::is_ip_literal("localhost"));
  EXPECT_EQ(client::bare_host("[::1]"), "::1");
  EXPECT_EQ(client::bare_host("vps.example"), "vps.example");
}

TEST(Url, PathSegmentsPassSymbolsAndEncodeTheRest) {
  // A slash becomes %2F, so "../../admin" stays one segment, while the colon passes. The percent
  // sign is encoded too: "%2e%2e" turns into "%252e%252e", which one decoding gives back as text
  // and not as "..". Other text is encoded by UTF-8 byte, so three Cyrillic letters give six
  // triplets.
  const std::pair<std::string, std::string> cases[] = {
      {"BTCUSDT", "BTCUSDT"},     {"HYPE/USDC:USDC", "HYPE%2FUSDC:USDC"},
      {"a.b_c~d-e", "a.b_c~d-e"}, {"../../admin", "..%2F..%2Fadmin"},
      {"x?y#z", "x%3Fy%23z"},     {"a b", "a%20b"},
      {"%2e%2e", "%252e%252e"},   {"мяу", "%D0%BC%D1%8F%D1%83"},
  };
  for (const auto& [value, encoded] : cases) {
    const auto segment = client::path_segment(value);
    // Stops the test before an error result is dereferenced.
    ASSERT_TRUE(segment) << value;
    EXPECT_EQ(*segment, encoded) << value;
  }
}

// Encoding can't help here: dots are unreserved, and URL parsers may treat "%2e%2e" as ".." as
// well. So a value that is wholly "." or ".." is an error, as is an empty one.
TEST(Url, DotSegmentsAreRefusedBeforeAnyRequest) {
  for (const std::string value : {".", "..", ""}) {
    const auto segment = client::path_segment(value);
    ASSERT_FALSE(segment) << value;
    // The message is compared whole, with the refused value in quotes; an empty value leaves the
    // quotes empty.
    EXPECT_EQ(segment.error(), "недопустимое значение в пути запроса: «" + value + "»");
  }
}

TEST(Url, QueryValuesCannotAddKeys) {
  // Left bare, the ampersand would start a second key, "connection", with the value 5.
  EXPECT_EQ(client::query_value("BTCUSDT&connection=5"), "BTCUSDT%26connection%3D5");
  // Form decoding reads a bare plus as a space, so it has to go out as %2B.
  EXPECT_EQ(client::query_value("a+b"), "a%2Bb");
  EXPECT_EQ(client::query_value("net_pnl"), "net_pnl");
  EXPECT_EQ(client::query_value("SOL/USDC:USDC"), "SOL%2FUSDC:USDC");
}

}  // namespace
