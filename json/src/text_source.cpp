#include "talvor/json/text_source.hpp"

#include "number_scan.hpp"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace talvor::json {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the well-formed UTF-8 sequence at p (RFC 3629: no overlongs, no
// surrogates, nothing above U+10FFFF), or 0 when it is not one.
std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end) {
  const unsigned char c = p[0];
  auto cont = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return p + i < end && p[i] >= lo && p[i] <= hi;
  };
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
  if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
  if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

// Skips whole eight-byte words of plain printable ASCII (SWAR): a word is
// plain when none of its bytes is a quote, a backslash, a control character or
// above 0x7F. Stops at the first word that is not, or where fewer than eight
// bytes remain, or at the first byte that is not plain; the caller goes on
// byte by byte from there.
const char* skip_plain_words(const char* p, const char* end) {
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t highs = 0x8080808080808080;
  auto has_zero_byte = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const std::uint64_t special = has_zero_byte(word ^ (ones * '"')) |
                                  has_zero_byte(word ^ (ones * '\\')) |
                                  ((word - ones * 0x20) & ~word & highs) | (word & highs);
    // The lowest flag is exact (a borrow only spills into higher bytes).
    if (special != 0) return p + std::countr_zero(special) / 8;
    p += 8;
  }
  return p;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

TextSource::TextSource(std::string_view text)
    : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

Error TextSource::error_at(std::string_view message, At at) const {
  const std::size_t size = static_cast<std::size_t>(end_ - begin_);
  std::size_t index = static_cast<std::size_t>(p_ - begin_);
  if (at == At::Next) index = std::min(index + 1, size);
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (begin_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  std::string text(message);
  text += " at line " + std::to_string(line) + " column " + std::to_string(index - line_start);
  return Error{std::move(text), true};
}

Error TextSource::locate(Error e) const {
  if (e.positioned) return e;
  return error_at(e.message, At::Consumed);
}

void TextSource::skip_space() {
  while (p_ != end_ && is_space(*p_)) ++p_;
}

Result<Kind> TextSource::peek() {
  skip_space();
  if (p_ == end_) return std::unexpected(error_at("EOF while parsing a value", At::Next));
  // Numbers first: they are most of a reply's values.
  if (is_digit(*p_) || *p_ == '-') return Kind::Number;
  switch (*p_) {
    case '{':
      return Kind::Object;
    case '[':
      return Kind::Array;
    case '"':
      return Kind::String;
    case 't':
    case 'f':
      return Kind::Bool;
    case 'n':
      return Kind::Null;
    default:
      return std::unexpected(error_at("expected value", At::Next));
  }
}

Result<void> TextSource::expect_literal(std::string_view word) {
  for (char c : word) {
    if (p_ == end_) return std::unexpected(error_at("EOF while parsing a value", At::Next));
    if (*p_ != c) {
      ++p_;
      return std::unexpected(error_at("expected ident", At::Consumed));
    }
    ++p_;
  }
  return {};
}

Result<void> TextSource::read_null() {
  skip_space();
  return expect_literal("null");
}

Result<bool> TextSource::read_bool() {
  skip_space();
  if (p_ != end_ && *p_ == 't') {
    TALVOR_TRY(expect_literal("true"));
    return true;
  }
  TALVOR_TRY(expect_literal("false"));
  return false;
}

Result<Number> TextSource::read_number() {
  skip_space();
  return parse_number();
}

Result<Number> TextSource::read_number_as(std::string_view expected) {
  skip_space();
  if (p_ != end_ && (is_digit(*p_) || *p_ == '-')) return parse_number();
  return std::unexpected(invalid_type(expected));
}

Result<Number> TextSource::parse_number(Range range) {
  const char* start = p_;
  const detail::ScannedNumber n = detail::scan_number(p_, end_);
  p_ = n.end;
  if (n.fault == detail::NumberFault::Eof) {
    return std::unexpected(error_at("EOF while parsing a value", At::Next));
  }
  if (n.fault == detail::NumberFault::Invalid) {
    ++p_;
    return std::unexpected(error_at("invalid number", At::Consumed));
  }

  if (!n.is_float && !n.integer_overflow) {
    if (!n.negative) return Number::of_unsigned(n.integer_part);
    // "-0" has no integer of its own sign: it reads as the float -0.0.
    if (n.integer_part == 0) return Number::of_float(-0.0);
    if (n.integer_part <=
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
      return Number::of_signed(static_cast<std::int64_t>(0 - n.integer_part));
    }
  }
  // Exact fast path: a significand of at most 53 bits scaled by an exactly
  // representable power of ten rounds once, so the result is correctly rounded.
  static constexpr double powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const long scale = n.exponent - n.fraction_digits;
  if (n.significand_exact && n.significand <= (1ULL << 53) && scale >= -22 && scale <= 22) {
    double value = static_cast<double>(n.significand);
    value = scale < 0 ? value / powers_of_ten[-scale] : value * powers_of_ten[scale];
    return Number::of_float(n.negative ? -value : value);
  }
  // Everything else is correctly rounded by fast_float: Eisel-Lemire straight
  // on the significand already read when no digit was dropped (compute_float
  // and to_float are the steps its from_chars takes after its own scan), and
  // its from_chars on the text, with the exact fallback, when the fast step
  // cannot decide. Past the largest double both give infinity, below the
  // smallest zero.
  double value = 0;
  bool converted = false;
  if (n.significand_exact) {
    const auto am =
        fast_float::compute_float<fast_float::binary_format<double>>(scale, n.significand);
    if (am.power2 >= 0) {
      fast_float::to_float(n.negative, am, value);
      converted = true;
    }
  }
  if (!converted && fast_float::from_chars(start, p_, value).ec != std::errc()) {
    return std::unexpected(error_at("invalid number", At::Consumed));
  }
  // Too large cannot be held and is refused, unless the reader asked for an
  // infinity; too small has underflowed to zero.
  if (std::isinf(value) && range == Range::Refuse) {
    return std::unexpected(error_at("number out of range", At::Consumed));
  }
  return Number::of_float(value);
}

Result<std::string_view> TextSource::read_string() {
  skip_space();
  return parse_string();
}

// Plain printable ASCII up to the closing quote, the common case, needs no
// copy. Kept small so it inlines: a result handed back through memory and
// read at once would stall on store forwarding.
inline Result<std::string_view> TextSource::parse_string() {
  const char* start = p_ + 1;  // past the opening quote, seen by the caller
  const char* p = skip_plain_words(start, end_);
  for (; p != end_; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      p_ = p + 1;
      return std::string_view(start, static_cast<std::size_t>(p - start));
    }
    if (c == '\\' || c < 0x20 || c >= 0x80) break;
  }
  p_ = p;
  return parse_string_copying(start);
}

// From the first character that needs work (an escape, a control character,
// UTF-8 to check) on, the string is built in `scratch_`.
Result<std::string_view> TextSource::parse_string_copying(const char* start) {
  scratch_.assign(start, p_);
  while (true) {
    if (p_ == end_) return std::unexpected(error_at("EOF while parsing a string", At::Consumed));
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      ++p_;
      return std::string_view(scratch_);
    }
    if (c == '\\') {
      ++p_;
      TALVOR_TRY(parse_escape());
    } else if (c < 0x20) {
      ++p_;
      return std::unexpected(error_at(
          "control character (\\u0000-\\u001F) found while parsing a string", At::Consumed));
    } else if (c >= 0x80) {
      const std::size_t n = utf8_sequence(reinterpret_cast<const unsigned char*>(p_),
                                          reinterpret_cast<const unsigned char*>(end_));
      if (n == 0) {
        ++p_;
        return std::unexpected(error_at("invalid unicode code point", At::Consumed));
      }
      scratch_.append(p_, n);
      p_ += n;
    } else {
      scratch_ += static_cast<char>(c);
      ++p_;
    }
  }
}

Result<void> TextSource::parse_escape() {
  if (p_ == end_) return std::unexpected(error_at("EOF while parsing a string", At::Consumed));
  const char c = *p_++;
  switch (c) {
    case '"':
      scratch_ += '"';
      return {};
    case '\\':
      scratch_ += '\\';
      return {};
    case '/':
      scratch_ += '/';
      return {};
    case 'b':
      scratch_ += '\b';
      return {};
    case 'f':
      scratch_ += '\f';
      return {};
    case 'n':
      scratch_ += '\n';
      return {};
    case 'r':
      scratch_ += '\r';
      return {};
    case 't':
      scratch_ += '\t';
      return {};
    case 'u':
      break;
    default:
      return std::unexpected(error_at("invalid escape", At::Consumed));
  }
  auto hex4 = [this]() -> Result<std::uint32_t> {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (p_ == end_) return std::unexpected(error_at("EOF while parsing a string", At::Consumed));
      const int d = hex_digit(*p_++);
      if (d < 0) return std::unexpected(error_at("invalid escape", At::Consumed));
      v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
  };
  std::uint32_t cp = TALVOR_TRY(hex4());
  if (cp >= 0xDC00 && cp <= 0xDFFF) {
    return std::unexpected(error_at("lone leading surrogate in hex escape", At::Consumed));
  }
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
      return std::unexpected(error_at("unexpected end of hex escape", At::Consumed));
    }
    p_ += 2;
    const std::uint32_t low = TALVOR_TRY(hex4());
    if (low < 0xDC00 || low > 0xDFFF) {
      return std::unexpected(error_at("lone leading surrogate in hex escape", At::Consumed));
    }
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  append_utf8(scratch_, cp);
  return {};
}

Result<void> TextSource::enter() {
  ++p_;
  if (++depth_ > max_depth) {
    return std::unexpected(error_at("recursion limit exceeded", At::Consumed));
  }
  first_[static_cast<std::size_t>(depth_)] = true;
  return {};
}

Result<void> TextSource::begin_object() {
  skip_space();
  return enter();
}

Result<std::optional<std::string_view>> TextSource::next_key() {
  skip_space();
  if (p_ == end_) return std::unexpected(error_at("EOF while parsing an object", At::Next));
  const auto level = static_cast<std::size_t>(depth_);
  if (*p_ == '}') {
    ++p_;
    --depth_;
    return std::nullopt;
  }
  if (!first_[level]) {
    if (*p_ != ',') return std::unexpected(error_at("expected `,` or `}`", At::Next));
    ++p_;
    skip_space();
    if (p_ == end_) return std::unexpected(error_at("EOF while parsing a value", At::Next));
    if (*p_ == '}') return std::unexpected(error_at("trailing comma", At::Next));
  }
  if (*p_ != '"') return std::unexpected(error_at("key must be a string", At::Next));
  first_[level] = false;
  const std::string_view key = TALVOR_TRY(parse_string());
  skip_space();
  if (p_ == end_) return std::unexpected(error_at("EOF while parsing an object", At::Next));
  if (*p_ != ':') return std::unexpected(error_at("expected `:`", At::Next));
  ++p_;
  return key;
}

Result<void> TextSource::begin_array() {
  skip_space();
  return enter();
}

Result<bool> TextSource::next_element() {
  skip_space();
  if (p_ == end_) return std::unexpected(error_at("EOF while parsing a list", At::Next));
  const auto level = static_cast<std::size_t>(depth_);
  if (*p_ == ']') {
    ++p_;
    --depth_;
    return false;
  }
  if (!first_[level]) {
    if (*p_ != ',') return std::unexpected(error_at("expected `,` or `]`", At::Next));
    ++p_;
    skip_space();
    if (p_ != end_ && *p_ == ']') return std::unexpected(error_at("trailing comma", At::Next));
  }
  first_[level] = false;
  return true;
}

Result<void> TextSource::skip() {
  switch (TALVOR_TRY(peek())) {
    case Kind::Null:
      return read_null();
    case Kind::Bool:
      TALVOR_TRY(read_bool());
      return {};
    case Kind::Number:
      // A value kept nowhere is well-formed JSON whatever its size.
      TALVOR_TRY(parse_number(Range::Saturate));
      return {};
    case Kind::String:
      TALVOR_TRY(parse_string());
      return {};
    case Kind::Array:
      TALVOR_TRY(begin_array());
      while (TALVOR_TRY(next_element())) TALVOR_TRY(skip());
      return {};
    case Kind::Object:
      TALVOR_TRY(begin_object());
      while (TALVOR_TRY(next_key())) TALVOR_TRY(skip());
      return {};
  }
  return {};
}

Result<Number> TextSource::read_number_saturating() {
  skip_space();
  return parse_number(Range::Saturate);
}

Result<Value> TextSource::buffer() {
  return parse_value(Range::Refuse);
}

Result<Value> TextSource::buffer_saturating() {
  return parse_value(Range::Saturate);
}

Result<Value> TextSource::parse_value(Range range) {
  switch (TALVOR_TRY(peek())) {
    case Kind::Null:
      TALVOR_TRY(read_null());
      return Value();
    case Kind::Bool:
      return Value(TALVOR_TRY(read_bool()));
    case Kind::Number:
      return Value(TALVOR_TRY(parse_number(range)));
    case Kind::String:
      return Value(std::string(TALVOR_TRY(parse_string())));
    case Kind::Array: {
      TALVOR_TRY(begin_array());
      Value::Array items;
      while (TALVOR_TRY(next_element())) {
        Value item = TALVOR_TRY(parse_value(range));
        items.push_back(std::move(item));
      }
      return Value(std::move(items));
    }
    case Kind::Object: {
      TALVOR_TRY(begin_object());
      Value::Object members;
      while (auto key = TALVOR_TRY(next_key())) {
        std::string name(*key);
        Value value = TALVOR_TRY(parse_value(range));
        members.push_back(Member{std::move(name), std::move(value)});
      }
      return Value(std::move(members));
    }
  }
  return Value();
}

Result<void> TextSource::finish() {
  skip_space();
  if (p_ != end_) return std::unexpected(error_at("trailing characters", At::Next));
  return {};
}

}  // namespace talvor::json
