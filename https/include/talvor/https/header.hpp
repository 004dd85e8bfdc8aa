#pragma once
// The rule every header value obeys before it is sent, whoever supplied it (a
// token, the interface's language tag): a header travels on one line, and a
// control character other than tab would end that line early and let the rest
// pass as header lines of its own.

#include <optional>
#include <string>
#include <string_view>

namespace talvor::https {

// No byte below 0x20 other than tab, and no 0x7F.
bool is_header_value(std::string_view value);

// Why `value` may not be sent as header `name`, naming the header and never
// the value; none when it may be sent.
std::optional<std::string> header_value_refusal(std::string_view name, std::string_view value);

}  // namespace talvor::https
