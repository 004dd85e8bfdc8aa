#pragma once
// The safe pieces of a request URL. Values that come from the interface or from
// the server (symbols, ids, intervals, sort keys) are percent-encoded so they
// can never add a path segment, a query key or a fragment, and the server
// address must be a plain host name or IP address before any URL is built.

#include <expected>
#include <string>
#include <string_view>

namespace talvor::client {

// A DNS host name (letters, digits and hyphens in dot-separated labels), an
// IPv4 address, or an IPv6 address in brackets. Anything else (user info,
// a path, a port, white space, a bare IPv6 address) is refused.
bool is_valid_host(std::string_view host);

// An IP literal (v4, or v6 in brackets): such a host gets no SNI name.
bool is_ip_literal(std::string_view host);

// The host without the brackets of an IPv6 literal, as the resolver wants it.
std::string_view bare_host(std::string_view host);

// One path segment: letters, digits, "-", ".", "_", "~" and ":" pass, every
// other byte is percent-encoded. A value that would make the dot-segment "."
// or ".." (or an empty segment) is refused, since it would move the request
// to another path.
std::expected<std::string, std::string> path_segment(std::string_view value);

// A query value: the same bytes pass; "&", "=", "+", "#" and the rest are encoded.
std::string query_value(std::string_view value);

}  // namespace talvor::client
