#pragma once
// Small text helpers for the failure texts the client classifies and shows.

#include <string>
#include <string_view>
#include <vector>

namespace talvor::client {

// ASCII letters lower-cased; every phrase the client looks for is ASCII.
std::string to_lower(std::string_view text);

// Whether the UTF-8 text is empty or holds only Unicode white space.
bool is_blank(std::string_view text);

// The words of a UTF-8 text split at Unicode white space, empty words dropped.
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace talvor::client
