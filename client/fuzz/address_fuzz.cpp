// The address parsers: the server's host as the pairing code or the user
// gives it, and the values that go into a request's path and query. A host
// that passes is a plain name or IP literal; a path segment or query value
// never carries a byte that would start another segment, key or fragment.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_rules.hpp"
#include "talvor/client/url.hpp"

namespace client = talvor::client;

namespace {

bool url_data_only(std::string_view s) {
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7F || c == '/' || c == '?' || c == '#' || c == '&' || c == '=' ||
        c == '+' || c == '@' || c == '\\') {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (client::is_valid_host(text)) {
    const std::string_view bare = client::bare_host(text);
    if (bare.empty() || text.find_first_of("/?#@ \\:") != std::string_view::npos) {
      if (!(text.starts_with('[') && text.ends_with(']'))) {
        talvor::fuzz::broken("a valid host is a plain name or IP literal", text);
      }
    }
    if (client::is_ip_literal(text) && text.starts_with('[') != (bare.size() + 2 == text.size())) {
      talvor::fuzz::broken("only an IPv6 literal has brackets", text);
    }
  }
  if (const auto segment = client::path_segment(text)) {
    if (*segment == "." || *segment == ".." || segment->empty() || !url_data_only(*segment)) {
      talvor::fuzz::broken("a path segment stays one segment", *segment);
    }
  }
  const std::string query = client::query_value(text);
  if (!url_data_only(query)) talvor::fuzz::broken("a query value stays one value", query);
  return 0;
}
