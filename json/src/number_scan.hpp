#pragma once
// The JSON number grammar, scanned over raw pointers into the parts the
// conversion needs; for the text reader only. Pointers and running totals are
// locals, never the reader's members or outputs: a char may alias anything,
// so each digit read would otherwise force them back to memory. Inline, so
// that the scanned parts stay in registers.

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace talvor::json::detail {

enum class NumberFault : std::uint8_t {
  None,
  Eof,      // the text ends inside the number; `end` is the end of the text
  Invalid,  // `end` points at the offending character
};

struct ScannedNumber {
  const char* end = nullptr;  // one past the number, or where the fault lies
  NumberFault fault = NumberFault::None;
  bool negative = false;
  bool is_float = false;           // has a fraction or an exponent
  bool integer_overflow = false;   // the integer part does not fit 64 bits
  std::uint64_t integer_part = 0;  // exact unless integer_overflow
  // Every digit as one integer, the point ignored, while that fits 19 digits;
  // `significand_exact` says no digit was dropped.
  std::uint64_t significand = 0;
  bool significand_exact = true;
  long fraction_digits = 0;  // digits of `significand` after the point
  long exponent = 0;         // the written exponent, clamped far outside any double
};

namespace digits {

inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Long runs of digits (fractions written to full precision) are read eight at a
// time from one 64-bit word (SWAR); short ones, the common case in prices, one
// by one, which costs less than the word's arithmetic.
static_assert(std::endian::native == std::endian::little,
              "the eight-digit word reads little-endian");

inline std::uint64_t load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Per byte: the high nibble must be 3 and the low nibble plus 6 must not carry.
inline bool all_eight_digits(std::uint64_t word) {
  constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0;
  return ((word & high) | (((word + 0x0606060606060606) & high) >> 4)) == 0x3333333333333333;
}

inline std::uint32_t eight_digits_value(std::uint64_t word) {
  constexpr std::uint64_t mask = 0x000000FF000000FF;
  constexpr std::uint64_t mul1 = 100 + (1000000ULL << 32);
  constexpr std::uint64_t mul2 = 1 + (10000ULL << 32);
  word -= 0x3030303030303030;
  word = word * 10 + (word >> 8);  // pairs of digits
  word = ((word & mask) * mul1 + ((word >> 16) & mask) * mul2) >> 32;
  return static_cast<std::uint32_t>(word);
}

constexpr std::uint64_t ten_to_11 = 100'000'000'000ULL;
constexpr std::uint64_t ten_to_18 = 1'000'000'000'000'000'000ULL;

// The integer part's digits; the first nineteen always fit 64 bits, so only a
// longer run (rare) needs the careful read below. Returns the run's end.
inline const char* integer_digits(const char* p, const char* end, std::uint64_t& value,
                                  bool& long_run) {
  const char* unchecked_end = end - p > 19 ? p + 19 : end;
  std::uint64_t total = 0;
  for (; p != unchecked_end && is_digit(*p); ++p)
    total = total * 10 + static_cast<unsigned>(*p - '0');
  value = total;
  long_run = p != end && is_digit(*p);
  while (p != end && is_digit(*p)) ++p;
  return p;
}

// The fraction's digits, taken into `significand` while it stays below 10^19;
// `exact` turns false when a digit had to be dropped. Returns the run's end.
inline const char* fraction_digits(const char* p, const char* end, std::uint64_t& significand,
                                   long& taken, bool& exact) {
  std::uint64_t total = significand;
  long count = 0;
  bool all_taken = exact;
  while (all_taken && end - p >= 8 && total < ten_to_11 && all_eight_digits(load8(p))) {
    total = total * 100'000'000 + eight_digits_value(load8(p));
    count += 8;
    p += 8;
  }
  for (; p != end && is_digit(*p); ++p) {
    if (all_taken && total < ten_to_18) {
      total = total * 10 + static_cast<unsigned>(*p - '0');
      ++count;
    } else {
      all_taken = false;
    }
  }
  significand = total;
  taken += count;
  exact = all_taken;
  return p;
}

// An integer part of twenty digits or more may still fit 64 bits (up to
// 18446744073709551615): it is read again digit by digit with the check.
inline bool read_wide_integer(const char* p, const char* end, std::uint64_t& value) {
  constexpr std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() / 10;
  value = 0;
  for (; p != end; ++p) {
    const auto digit = static_cast<std::uint64_t>(*p - '0');
    if (value > limit || (value == limit && digit > 5)) return false;
    value = value * 10 + digit;
  }
  return true;
}

}  // namespace digits

// Scans the number starting at `p`, which is a digit or '-'; reads nothing at
// or past `end`.
[[gnu::always_inline]] inline ScannedNumber scan_number(const char* p, const char* end) {
  using namespace digits;
  // Every exit returns `n` itself, so it is built in place.
  ScannedNumber n;
  auto fault = [&](NumberFault kind) {
    n.end = p;
    n.fault = kind;
  };
  auto fault_here = [&] { fault(p == end ? NumberFault::Eof : NumberFault::Invalid); };

  if (*p == '-') {
    n.negative = true;
    ++p;
  }
  if (p == end || !is_digit(*p)) {
    fault_here();
    return n;
  }

  const char* integer_begin = p;
  bool long_integer = false;
  if (*p == '0') {
    ++p;
    if (p != end && is_digit(*p)) {
      fault(NumberFault::Invalid);
      return n;
    }
  } else {
    p = integer_digits(p, end, n.integer_part, long_integer);
  }
  if (long_integer) n.integer_overflow = !read_wide_integer(integer_begin, p, n.integer_part);
  n.significand = n.integer_part;
  n.significand_exact = !long_integer;

  if (p != end && *p == '.') {
    n.is_float = true;
    ++p;
    if (p == end || !is_digit(*p)) {
      fault_here();
      return n;
    }
    p = fraction_digits(p, end, n.significand, n.fraction_digits, n.significand_exact);
  }

  if (p != end && (*p == 'e' || *p == 'E')) {
    n.is_float = true;
    ++p;
    bool negative_exponent = false;
    if (p != end && (*p == '+' || *p == '-')) negative_exponent = *p++ == '-';
    if (p == end || !is_digit(*p)) {
      fault_here();
      return n;
    }
    long exponent = 0;
    for (; p != end && is_digit(*p); ++p) {
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
    }
    n.exponent = negative_exponent ? -exponent : exponent;
  }
  n.end = p;
  return n;
}

}  // namespace talvor::json::detail
