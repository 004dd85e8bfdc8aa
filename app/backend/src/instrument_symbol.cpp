/*
 * Trims Unicode white space from the ends of a symbol's text, then upper-cases the rest.
 */
#include "talvor/backend/instrument_symbol.hpp"

#include "talvor/backend/symbol_case.hpp"
#include "talvor/json/utf8.hpp"

namespace talvor::backend {

std::string shape_instrument_symbol(std::string_view text) {
  return upper_case_symbol(json::trim_unicode_space(text));
}

}  // namespace talvor::backend
