/*
 * Builds compact JSON by appending to out_. The flag need_comma_ carries the separator state: a
 * value writes a comma if it is set and then sets it, while an opening bracket or a key clears it.
 * Calls must therefore come in document order, with a key before each member's value and each
 * begin closed by its end.
 */
#include "talvor/json/writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace talvor::json {

// Expects a finite v, because infinity and NaN have no exponent part to split off; number(double)
// writes null for those.
std::string format_double(double v) {
  if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
  // The shortest round-trip digits come from to_chars in scientific form; they
  // are then laid out the way JSON writers commonly print floats.
  std::array<char, 32> buf{};
  const auto res =
      std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific);
  std::string_view sci(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const auto e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  // atoi accepts the sign and leading zeros of an exponent such as +03, and the temporary string
  // gives it the terminator a view lacks.
  const int exponent = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());
  const int length = static_cast<int>(digits.size());
  const int kk = exponent + 1;  // position of the decimal point after the first digit
  // For 1234.5 the digits are 12345 and the exponent is 3, so kk is 4 and k is -1: four digits go
  // before the point and one after.
  const int k = kk - length;
  if (k >= 0 && kk <= 16) {
    // 100 has the single digit 1 with kk 3, so k adds two zeros and the result is 100.0.
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    // 0.00001 has kk -4, which puts four zeros between the point and the digit.
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    // Values outside those ranges keep an exponent: 1e16 has kk 17 and 0.000001 has kk -5, giving
    // 1e16 and 1e-6.
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

void Writer::separate() {
  if (need_comma_) out_ += ',';
  need_comma_ = true;
}

void Writer::null() {
  separate();
  out_ += "null";
}

void Writer::boolean(bool b) {
  separate();
  out_ += b ? "true" : "false";
}

void Writer::number(double v) {
  separate();
  if (!std::isfinite(v)) {
    out_ += "null";
    return;
  }
  out_ += format_double(v);
}

void Writer::number(std::uint64_t v) {
  separate();
  // The largest value, 18446744073709551615, takes 20 characters, so the conversion cannot run out
  // of room.
  std::array<char, 24> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  out_.append(buf.data(), res.ptr);
}

void Writer::number(std::int64_t v) {
  separate();
  std::array<char, 24> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  out_.append(buf.data(), res.ptr);
}

void Writer::number(const Number& n) {
  switch (n.kind) {
    case Number::Kind::Unsigned:
      return number(n.u);
    case Number::Kind::Signed:
      return number(n.i);
    case Number::Kind::Float:
      return number(n.f);
  }
}

void Writer::string(std::string_view s) {
  separate();
  static constexpr char hex[] = "0123456789abcdef";
  out_ += '"';
  // Start of the bytes not copied yet; plain stretches are appended whole when an escape or the
  // end is reached.
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // As unsigned, UTF-8 bytes from 0x80 up pass the 0x20 test below and stay in the run
    // unchanged.
    const auto c = static_cast<unsigned char>(s[i]);
    const char* escape = nullptr;
    switch (c) {
      case '"':
        escape = "\\\"";
        break;
      case '\\':
        escape = "\\\\";
        break;
      case '\b':
        escape = "\\b";
        break;
      case '\f':
        escape = "\\f";
        break;
      case '\n':
        escape = "\\n";
        break;
      case '\r':
        escape = "\\r";
        break;
      case '\t':
        escape = "\\t";
        break;
      default:
        if (c >= 0x20) continue;
    }
    out_.append(s.substr(run, i - run));
    run = i + 1;
    if (escape != nullptr) {
      out_ += escape;
    } else {
      out_ += "\\u00";
      out_ += hex[c >> 4];
      out_ += hex[c & 0xF];
    }
  }
  out_.append(s.substr(run));
  out_ += '"';
}

void Writer::value(const Value& v) {
  switch (v.kind()) {
    case Kind::Null:
      return null();
    case Kind::Bool:
      return boolean(v.as_bool());
    case Kind::Number:
      return number(v.as_number());
    case Kind::String:
      return string(v.as_string());
    case Kind::Array:
      begin_array();
      for (const Value& item : v.as_array()) value(item);
      return end_array();
    case Kind::Object:
      begin_object();
      for (const Member& m : v.as_object()) {
        key(m.key);
        value(m.value);
      }
      return end_object();
  }
}

void Writer::begin_object() {
  separate();
  out_ += '{';
  need_comma_ = false;
}

void Writer::key(std::string_view name) {
  string(name);
  out_ += ':';
  // string has just set the flag, and without this reset a comma would follow the colon.
  need_comma_ = false;
}

void Writer::end_object() {
  out_ += '}';
  need_comma_ = true;
}

void Writer::begin_array() {
  separate();
  out_ += '[';
  need_comma_ = false;
}

void Writer::end_array() {
  out_ += ']';
  need_comma_ = true;
}

}  // namespace talvor::json
