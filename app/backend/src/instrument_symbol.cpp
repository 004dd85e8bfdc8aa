#include "talvor/backend/instrument_symbol.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "talvor/json/utf8.hpp"

namespace talvor::backend {

std::string shape_instrument_symbol(std::string_view text) {
  const std::string_view trimmed = json::trim_unicode_space(text);
  // The root locale's mapping is the same for every user: no Turkish dotted I.
  icu::UnicodeString symbol = icu::UnicodeString::fromUTF8(
      icu::StringPiece(trimmed.data(), static_cast<std::int32_t>(trimmed.size())));
  std::string out;
  symbol.toUpper(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

}  // namespace talvor::backend
