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

// The value cut to `max_chars` characters (then "…") with its control
// characters escaped (\n, \r, \t, \0, else \u{xx}) and, so an escape reads
// one way only, its backslashes doubled.
std::string quoted_in_error(std::string_view value, QuoteMark mark,
                            std::size_t max_chars = max_quoted_chars);

}  // namespace talvor::json
