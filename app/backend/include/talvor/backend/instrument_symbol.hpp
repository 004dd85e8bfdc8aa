#pragma once
// An instrument symbol as the server looks it up: what the user typed, without
// the white space around it and in capitals, so "  ethusdt " finds ETHUSDT.

#include <string>
#include <string_view>

namespace talvor::backend {

// The text with the characters of the Unicode White_Space property removed at
// both ends (those inside stay), upper-cased by the full Unicode mapping, which
// may lengthen it ("ß" becomes "SS"). Never fails: bytes that are not UTF-8
// come out as U+FFFD.
std::string shape_instrument_symbol(std::string_view text);

}  // namespace talvor::backend
