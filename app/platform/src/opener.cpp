/*
 * Decides whether a link may be opened and which path may be revealed, and starts nothing itself.
 * may_open checks the text for stray bytes, takes what stands before the first colon as the
 * scheme, lowercases it and accepts a short list that depends on where the link came from.
 * revealable answers with a path's canonical form, or with nothing.
 */
#include "talvor/platform/opener.hpp"

#include <string>

namespace talvor::platform {

namespace {

bool is_scheme_char(char c, bool first) {
  const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return alpha;
  return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

bool may_open(std::string_view url, LinkSource source) {
  // White space and control characters have no place in an address and could
  // split it into something else on the way to the launcher.
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!is_scheme_char(url[i], i == 0)) return false;
  }
  const std::string scheme = lower(url.substr(0, colon));
  const std::string_view rest = url.substr(colon + 1);
  if (scheme == "http" || scheme == "https") {
    return rest.starts_with("//") && rest.size() > 2 && rest[2] != '/';
  }
  if (source == LinkSource::Interface && (scheme == "mailto" || scheme == "tel")) {
    return !rest.empty();
  }
  return false;
}

std::optional<std::filesystem::path> revealable(std::string_view path) {
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return std::nullopt;
  }
  const std::filesystem::path item(path);
  if (path.empty() || !item.is_absolute()) return std::nullopt;
  std::error_code error;
  // Resolves symbolic links and needs the item to exist; the error argument turns a failure into
  // an empty result instead of an exception.
  auto canonical = std::filesystem::canonical(item, error);
  if (error) return std::nullopt;
  return canonical;
}

}  // namespace talvor::platform
