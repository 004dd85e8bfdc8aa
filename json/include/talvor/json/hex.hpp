#pragma once
// Bytes as lower-case hexadecimal text, two digits a byte, high nibble first:
// key pins, tokens and random names are all written this way.

#include <span>
#include <string>

namespace talvor::json {

std::string lower_hex(std::span<const unsigned char> bytes);

}  // namespace talvor::json
