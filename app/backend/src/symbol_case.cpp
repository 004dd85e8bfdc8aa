#include "talvor/backend/symbol_case.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace talvor::backend {

std::string upper_case_symbol(std::string_view symbol) {
  // The root locale: a symbol is no word of any language, so no Turkish dotted I.
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(symbol.data(), static_cast<std::int32_t>(symbol.size())));
  text.toUpper(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace talvor::backend
