#include "talvor/client/url.hpp"

#include <arpa/inet.h>

#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

#include <array>

namespace talvor::client {
namespace {

bool is_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// inet_pton reads a C string, which ends at the first NUL: "1.2.3.4\0junk"
// would pass as 1.2.3.4, so a text holding a NUL is no address.
bool holds_nul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

bool is_ipv4(std::string_view text) {
  if (holds_nul(text)) return false;
  std::array<unsigned char, 4> out{};
  return inet_pton(AF_INET, std::string(text).c_str(), out.data()) == 1;
}

// The system resolver also reads the old forms of an IPv4 address as one:
// fewer parts, hexadecimal and octal ("0x7f.1", "127.1", "017700000001").
bool reads_as_ipv4_somewhere(std::string_view text) {
  if (holds_nul(text)) return false;
  in_addr out{};
  return inet_aton(std::string(text).c_str(), &out) != 0;
}

bool is_bracketed_ipv6(std::string_view text) {
  if (text.size() < 3 || text.front() != '[' || text.back() != ']' || holds_nul(text)) return false;
  std::array<unsigned char, 16> out{};
  const std::string inner(text.substr(1, text.size() - 2));
  return inet_pton(AF_INET6, inner.c_str(), out.data()) == 1;
}

bool is_host_name(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = host.find('.', start);
    const std::string_view label =
        host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return false;
    for (char c : label) {
      if (!is_alnum(c) && c != '-') return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// RFC 3986 unreserved characters and ":", which symbols of spot markets hold;
// every other byte is percent-encoded.
constexpr auto kPassUnencoded = boost::urls::unreserved_chars + ':';

std::string percent_encode(std::string_view value) {
  return boost::urls::encode(value, kPassUnencoded);
}

}  // namespace

bool is_ip_literal(std::string_view host) {
  return is_ipv4(host) || is_bracketed_ipv6(host);
}

bool is_valid_host(std::string_view host) {
  // A host is read one way everywhere: an address only in its strict form,
  // and a name that some resolver would read as an address ("1.2.3",
  // "0x7f.1") is neither.
  if (is_ip_literal(host)) return true;
  if (host.find_first_not_of("0123456789.") == std::string_view::npos) return false;
  if (reads_as_ipv4_somewhere(host)) return false;
  return is_host_name(host);
}

std::string_view bare_host(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    return host.substr(1, host.size() - 2);
  return host;
}

std::expected<std::string, std::string> path_segment(std::string_view value) {
  if (value.empty() || value == "." || value == "..") {
    return std::unexpected("недопустимое значение в пути запроса: «" + std::string(value) + "»");
  }
  return percent_encode(value);
}

std::string query_value(std::string_view value) {
  return percent_encode(value);
}

}  // namespace talvor::client
