// The instrument symbol as the server looks it up: trimmed of Unicode white
// space at both ends and upper-cased by the full mapping.
#include "talvor/backend/instrument_symbol.hpp"

#include <gtest/gtest.h>

namespace {

// Feeds a table of typed symbols to shape_instrument_symbol and compares each result with the
// spelling expected for it. One parameterized body serves the whole table, so a new case needs a
// row and no new code. The case's name becomes part of the test's name.
struct SymbolCase {
  const char* name;
  std::string typed;
  std::string shaped;
  // gtest finds this by argument-dependent lookup and prints the case's name in place of the
  // struct's raw bytes.
  friend void PrintTo(const SymbolCase& c, std::ostream* os) { *os << c.name; }
};

class InstrumentSymbol : public testing::TestWithParam<SymbolCase> {};

TEST_P(InstrumentSymbol, IsTrimmedAndUpperCased) {
  EXPECT_EQ(talvor::backend::shape_instrument_symbol(GetParam().typed), GetParam().shaped);
}

// Mapping can change the length: "straße" grows to "STRASSE", and the lone byte 0xff comes out as
// U+FFFD. The names must be unique and keep to letters, digits and underscores, as gtest builds
// test names from them.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstrumentSymbol,
    testing::Values(
        SymbolCase{"plain", "btcusdt", "BTCUSDT"},
        SymbolCase{"already_upper", "BTCUSDT", "BTCUSDT"},
        SymbolCase{"ascii_blanks_around", " \t\n\r\v\fethusdt \n", "ETHUSDT"},
        SymbolCase{"unicode_blanks_around",
                   "\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000\u0085sol\u3000", "SOL"},
        SymbolCase{"blank_inside_stays", " eth usdt ", "ETH USDT"},
        SymbolCase{"zero_width_space_is_no_white_space", "\u200bbtc", "\u200bBTC"},
        SymbolCase{"sharp_s_becomes_two_letters", "straße", "STRASSE"},
        SymbolCase{"ligature_becomes_two_letters", "\ufb01l", "FIL"},
        SymbolCase{"cyrillic", "рубль", "РУБЛЬ"}, SymbolCase{"dotted_i_is_not_turkish", "pi", "PI"},
        SymbolCase{"dotless_i", "\u0131", "I"},
        SymbolCase{"digits_and_punctuation_stay", "1000pepe/usdt:x", "1000PEPE/USDT:X"},
        SymbolCase{"empty", "", ""}, SymbolCase{"blanks_only", " \u3000 ", ""},
        SymbolCase{"bytes_that_are_not_utf8", "ab\xff", "AB\ufffd"}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
