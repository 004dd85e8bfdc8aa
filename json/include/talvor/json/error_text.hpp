#pragma once
// A value from outside quoted in an error text. An argument or a reply can be
// megabytes long and hold any byte; the error that names it goes to the
// interface, the log and a terminal, so it carries a bounded, printable copy.

#include <cstddef>
#include <string>
#include <string_view>

namespace talvor::json {

// The most characters (Unicode scalar values) of a value an error text quotes.
inline constexpr std::size_t max_quoted_chars = 200;

// Whether the value's own quote mark is escaped: inside "…" it must be; a
// value quoted some other way keeps it as it is.
enum class QuoteMark : unsigned char { Escaped, AsIs };

// The value cut to max_quoted_chars characters (then "…") with its control
// characters escaped (\n, \r, \t, \0, else \u{xx}) and, so an escape reads
// one way only, its backslashes doubled.
std::string quoted_in_error(std::string_view value, QuoteMark mark);

// An outside text shown as the text it is (a server's own message): cut to
// `max_chars` characters (then "…"), its line breaks and tabs kept, every
// other control character (C0, DEL, C1) written as \u{xx} so no terminal
// acts on it. Backslashes stay as they are, so a text that passes through
// here twice comes out as it did the first time, never escaped twice.
std::string shown_text(std::string_view value, std::size_t max_chars);

}  // namespace talvor::json
