#pragma once
// Symbols the interface names in any case, as the server knows them.

#include <string>
#include <string_view>

namespace talvor::backend {

// The text upper-cased by Unicode's full case mapping, where one character may
// become several ("ß" becomes "SS"); not trimmed or checked otherwise.
std::string upper_case_symbol(std::string_view symbol);

}  // namespace talvor::backend
