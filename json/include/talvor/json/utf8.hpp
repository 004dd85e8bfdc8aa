#pragma once
// UTF-8 text from outside (a server's reply, a host name, a script's output):
// decoding one code point, Unicode white space, and a lossy conversion to
// valid text. One copy below every module that reads such text.

#include <cstddef>
#include <string>
#include <string_view>

namespace talvor::json {

// The length of the well-formed UTF-8 sequence at `at` (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF) with its code point in `code`,
// or 0 when the bytes there are not one.
std::size_t utf8_sequence(std::string_view text, std::size_t at, char32_t& code);

// Whether the code point has the Unicode White_Space property.
bool is_unicode_space(char32_t code);

// The text without the characters of the Unicode White_Space property at both ends.
std::string_view trim_unicode_space(std::string_view text);

// Byte length of the first `count` Unicode scalar values of UTF-8 text, or
// npos when the text holds no more than that. A stray continuation byte counts
// with the character before it, so a cut never splits a sequence.
std::size_t prefix_of_scalars(std::string_view text, std::size_t count);

// The bytes as valid UTF-8: each maximal invalid subpart (the longest prefix of
// a well-formed sequence, or one stray byte) becomes one U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace talvor::json
