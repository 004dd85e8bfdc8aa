// Deep links, which any web page or chat can hand to the application: a URL
// is a share link only with exactly ten ASCII letters or digits as its code,
// given back in capitals, and the same link in other letter case gives the
// same code.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_rules.hpp"
#include "talvor/backend/share_link.hpp"

namespace share_link = talvor::backend::share_link;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  const auto code = share_link::code_of(url);
  if (!code) return 0;
  if (code->size() != 10) talvor::fuzz::broken("a code has ten characters", *code);
  for (char c : *code) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
      talvor::fuzz::broken("a code is capitals and digits", *code);
    }
  }
  // The whole link in capitals names the same code.
  std::string upper(url);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (share_link::code_of(upper) != code)
    talvor::fuzz::broken("letter case does not matter", upper);
  return 0;
}
