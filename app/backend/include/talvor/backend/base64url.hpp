#pragma once
// URL-safe base64 (RFC 4648 section 5, "-" and "_") without "=" padding, as
// the pairing code carries its content.

#include <optional>
#include <string>
#include <string_view>

namespace talvor::backend {

std::string base64url_encode(std::string_view bytes);

// Strict: none when the text holds "=" or any character outside the alphabet,
// has a length no encoding produces, or leaves non-zero bits in its last
// character (so every byte string has exactly one accepted text).
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace talvor::backend
