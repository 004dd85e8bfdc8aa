#pragma once
// The record codec. A type is read and written through Codec<T>:
//  - numbers, booleans, texts, optionals, lists, maps and generic values here;
//  - enumerations without data through EnumNames<E> (names in declaration order);
//  - records through Record<T>, which lists the fields once; the readers of
//    both forms (object and array) and the writer are derived from that list;
//  - anything else by a full specialisation of Codec<T> of its own.

#include <array>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "talvor/json/error.hpp"
#include "talvor/json/source.hpp"
#include "talvor/json/text_source.hpp"
#include "talvor/json/value.hpp"
#include "talvor/json/value_source.hpp"
#include "talvor/json/writer.hpp"

namespace talvor::json {

template <class T>
struct Codec;

// ---------------------------------------------------------------- scalars

template <>
struct Codec<bool> {
  static constexpr std::string_view expected = "a boolean";
  static Result<void> read(Source& src, bool& out) {
    if (TALVOR_TRY(src.peek()) != Kind::Bool) return std::unexpected(src.invalid_type(expected));
    out = TALVOR_TRY(src.read_bool());
    return {};
  }
  static void write(Writer& w, bool v) { w.boolean(v); }
};

template <class T>
struct IntegerName;
template <>
struct IntegerName<std::uint8_t> {
  static constexpr std::string_view value = "u8";
};
template <>
struct IntegerName<std::uint16_t> {
  static constexpr std::string_view value = "u16";
};
template <>
struct IntegerName<std::uint32_t> {
  static constexpr std::string_view value = "u32";
};
template <>
struct IntegerName<std::uint64_t> {
  static constexpr std::string_view value = "u64";
};
template <>
struct IntegerName<std::int32_t> {
  static constexpr std::string_view value = "i32";
};
template <>
struct IntegerName<std::int64_t> {
  static constexpr std::string_view value = "i64";
};

Error number_error(const Number& n, std::string_view expected);

// An integer takes only an integer literal within its range: 5.0 and 1e2 are
// refused as floats, -1 as out of range for an unsigned field.
template <class T>
requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>)struct Codec<T> {
  static constexpr std::string_view expected = IntegerName<T>::value;
  static Result<void> read(Source& src, T& out) {
    const Number n = TALVOR_TRY(src.read_number_as(expected));
    if (n.kind == Number::Kind::Unsigned &&
        n.u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      out = static_cast<T>(n.u);
      return {};
    }
    if constexpr (std::is_signed_v<T>) {
      if (n.kind == Number::Kind::Signed && n.i >= std::numeric_limits<T>::min()) {
        out = static_cast<T>(n.i);
        return {};
      }
    }
    return std::unexpected(number_error(n, expected));
  }
  static void write(Writer& w, T v) {
    if constexpr (std::is_signed_v<T>) {
      w.number(static_cast<std::int64_t>(v));
    } else {
      w.number(static_cast<std::uint64_t>(v));
    }
  }
};

// A float takes any JSON number, an integer converted to the nearest double.
template <>
struct Codec<double> {
  static constexpr std::string_view expected = "f64";
  static Result<void> read(Source& src, double& out) {
    out = TALVOR_TRY(src.read_number_as(expected)).as_double();
    return {};
  }
  static void write(Writer& w, double v) { w.number(v); }
};

template <>
struct Codec<std::string> {
  static constexpr std::string_view expected = "a string";
  static Result<void> read(Source& src, std::string& out) {
    if (TALVOR_TRY(src.peek()) != Kind::String) return std::unexpected(src.invalid_type(expected));
    out = TALVOR_TRY(src.read_string());
    return {};
  }
  static void write(Writer& w, const std::string& v) { w.string(v); }
};

template <>
struct Codec<Value> {
  static constexpr std::string_view expected = "any valid JSON value";
  static Result<void> read(Source& src, Value& out) {
    out = TALVOR_TRY(src.buffer());
    return {};
  }
  static void write(Writer& w, const Value& v) { w.value(v); }
};

// A JSON value carried through without being read into a record (a parameter
// set, a report): each object keeps one entry per key, the last one given, and
// is written back with its keys in ascending byte order, whatever the source.
// Nothing in it is refused that is well-formed JSON: a number beyond the float
// range is held as an infinity, which is written as null.
struct OpaqueValue {
  Value value;
  friend bool operator==(const OpaqueValue&, const OpaqueValue&) = default;
};

template <>
struct Codec<OpaqueValue> {
  static constexpr std::string_view expected = "any valid JSON value";
  static Result<void> read(Source& src, OpaqueValue& out) {
    out.value = to_tree(TALVOR_TRY(src.buffer_saturating()));
    return {};
  }
  static void write(Writer& w, const OpaqueValue& v) { w.value(v.value); }
};

// ---------------------------------------------------------------- containers

// null means absent; anything else is read as the inner type.
template <class T>
struct Codec<std::optional<T>> {
  static constexpr std::string_view expected = Codec<T>::expected;
  static Result<void> read(Source& src, std::optional<T>& out) {
    if (TALVOR_TRY(src.peek()) == Kind::Null) {
      TALVOR_TRY(src.read_null());
      out.reset();
      return {};
    }
    T value{};
    TALVOR_TRY(Codec<T>::read(src, value));
    out = std::move(value);
    return {};
  }
  static void write(Writer& w, const std::optional<T>& v) {
    if (v) {
      Codec<T>::write(w, *v);
    } else {
      w.null();
    }
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static constexpr std::string_view expected = "a sequence";
  static Result<void> read(Source& src, std::vector<T>& out) {
    if (TALVOR_TRY(src.peek()) != Kind::Array) return std::unexpected(src.invalid_type(expected));
    TALVOR_TRY(src.begin_array());
    out.clear();
    while (TALVOR_TRY(src.next_element())) {
      if constexpr (std::is_same_v<T, bool>) {
        bool item = false;
        TALVOR_TRY(Codec<bool>::read(src, item));
        out.push_back(item);
      } else {
        // Read in place: a failed read fails the whole value, so a half-read
        // last element is never seen.
        TALVOR_TRY(Codec<T>::read(src, out.emplace_back()));
      }
    }
    return {};
  }
  static void write(Writer& w, const std::vector<T>& v) {
    w.begin_array();
    for (const T& item : v) Codec<T>::write(w, item);
    w.end_array();
  }
};

// A fixed number of values: exactly N elements, no fewer and no more.
template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  static constexpr std::string_view expected = "an array";
  static Result<void> read(Source& src, std::array<T, N>& out) {
    if (TALVOR_TRY(src.peek()) != Kind::Array) return std::unexpected(src.invalid_type(expected));
    TALVOR_TRY(src.begin_array());
    std::size_t length = 0;
    while (TALVOR_TRY(src.next_element())) {
      if (length < N) {
        TALVOR_TRY(Codec<T>::read(src, out[length]));
      } else {
        TALVOR_TRY(src.skip());
      }
      ++length;
    }
    if (length != N) {
      return std::unexpected(
          Source::invalid_length(length, "an array of length " + std::to_string(N)));
    }
    return {};
  }
  static void write(Writer& w, const std::array<T, N>& v) {
    w.begin_array();
    for (const T& item : v) Codec<T>::write(w, item);
    w.end_array();
  }
};

// Two values of their own types, as a two-element array.
template <class A, class B>
struct Codec<std::pair<A, B>> {
  static constexpr std::string_view expected = "a tuple of size 2";
  static Result<void> read(Source& src, std::pair<A, B>& out) {
    if (TALVOR_TRY(src.peek()) != Kind::Array) return std::unexpected(src.invalid_type(expected));
    TALVOR_TRY(src.begin_array());
    if (!TALVOR_TRY(src.next_element()))
      return std::unexpected(Source::invalid_length(0, expected));
    TALVOR_TRY(Codec<A>::read(src, out.first));
    if (!TALVOR_TRY(src.next_element()))
      return std::unexpected(Source::invalid_length(1, expected));
    TALVOR_TRY(Codec<B>::read(src, out.second));
    return src.end_of_fixed_array(2);
  }
  static void write(Writer& w, const std::pair<A, B>& v) {
    w.begin_array();
    Codec<A>::write(w, v.first);
    Codec<B>::write(w, v.second);
    w.end_array();
  }
};

// A free-form object (an error's params, a job's stage parameters): written
// with its keys in ascending byte order; a key given twice keeps its last
// value. The objects nested in its generic values follow the same rule, so
// the value read is the same whether it came from reply text, buffered
// content (both keep the document's order and repeats) or the argument tree.
template <class T>
struct Codec<std::map<std::string, T>> {
  static constexpr std::string_view expected = "a map";
  static Result<void> read(Source& src, std::map<std::string, T>& out) {
    if (TALVOR_TRY(src.peek()) != Kind::Object) return std::unexpected(src.invalid_type(expected));
    TALVOR_TRY(src.begin_object());
    out.clear();
    while (auto key = TALVOR_TRY(src.next_key())) {
      std::string name(*key);
      T item{};
      TALVOR_TRY(Codec<T>::read(src, item));
      if constexpr (std::is_same_v<T, Value>) item = to_tree(std::move(item));
      out.insert_or_assign(std::move(name), std::move(item));
    }
    return {};
  }
  static void write(Writer& w, const std::map<std::string, T>& v) {
    w.begin_object();
    for (const auto& [key, item] : v) {
      w.key(key);
      Codec<T>::write(w, item);
    }
    w.end_object();
  }
};

// ---------------------------------------------------------------- enumerations

// Specialise with `static constexpr std::array<std::string_view, N> names`, in
// the enumeration's declaration order (value i has names[i]); optionally with
// `static constexpr E fallback`, the value every name outside the list reads as.
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
  EnumNames<E>::names;
};

template <NamedEnum E>
constexpr std::string_view name_of(E e) {
  return EnumNames<E>::names[static_cast<std::size_t>(e)];
}

template <NamedEnum E>
constexpr std::optional<E> enum_from_name(std::string_view text) {
  const auto& names = EnumNames<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

Error unknown_name(std::string_view text, const std::string& accepted);

// Reads the object form of an enumeration, {"name": null}, from buffered
// content: exactly one member whose value is null (or, buffered, an empty object).
Result<std::string> single_key_variant(const Value& object, Path path);

// Written as its name; read as the name or as an object holding just that name
// with null (also an empty object on the buffered path).
template <NamedEnum E>
struct Codec<E> {
  static constexpr std::string_view expected = "string or map";
  static Result<void> read(Source& src, E& out) {
    std::string name;
    switch (TALVOR_TRY(src.peek())) {
      case Kind::String:
        name = TALVOR_TRY(src.read_string());
        break;
      case Kind::Object: {
        const Value object = TALVOR_TRY(src.buffer());
        name = TALVOR_TRY(single_key_variant(object, src.path()));
        break;
      }
      default:
        return std::unexpected(src.invalid_type(expected));
    }
    const auto value = enum_from_name<E>(name);
    if (value) {
      out = *value;
      return {};
    }
    // An enumeration that names a catch-all value takes every other name as it.
    if constexpr (requires { EnumNames<E>::fallback; }) {
      out = EnumNames<E>::fallback;
      return {};
    } else {
      return std::unexpected(unknown_name(name, one_of(EnumNames<E>::names)));
    }
  }
  static void write(Writer& w, E v) { w.string(name_of(v)); }
};

// ---------------------------------------------------------------- records

// Types whose values must never appear in an error text (secrets) specialise
// this as true; a record's reader then names the field instead (see Secret).
template <class T>
struct Concealed : std::false_type {};
template <class T>
struct Concealed<std::optional<T>> : Concealed<T> {};

enum class Presence : std::uint8_t {
  Required,   // absent fails ("missing field"); needed in the array form
  Optional,   // absent or null is none; the array form still needs its element
  Defaulted,  // absent keeps the member's default; may be left off the array's end
};

template <class T, class M>
struct Field {
  using Record = T;
  using Member = M;
  std::string_view name;
  M T::*member;
  Presence presence;
  std::array<std::string_view, 2> aliases{};
  bool (*omit)(const M&) = nullptr;

  constexpr Field alias(std::string_view other) const {
    Field f = *this;
    f.aliases[f.aliases[0].empty() ? 0 : 1] = other;
    return f;
  }
  // The writer leaves the key out when the predicate holds.
  constexpr Field omit_if(bool (*predicate)(const M&)) const {
    Field f = *this;
    f.omit = predicate;
    return f;
  }
  constexpr Field omit_if_none() const {
    return omit_if([](const M& v) { return !v.has_value(); });
  }
  constexpr Field omit_if_empty() const {
    return omit_if([](const M& v) { return v.empty(); });
  }
  constexpr Field omit_if_false() const {
    return omit_if([](const M& v) { return !v; });
  }
};

template <class T, class M>
constexpr Field<T, M> required(std::string_view name, M T::*member) {
  return {name, member, Presence::Required};
}
template <class T, class M>
constexpr Field<T, std::optional<M>> optional(std::string_view name, std::optional<M> T::*member) {
  return {name, member, Presence::Optional};
}
template <class T, class M>
constexpr Field<T, M> defaulted(std::string_view name, M T::*member) {
  return {name, member, Presence::Defaulted};
}

// Specialise with `static constexpr std::string_view name` (the type's name in
// expectation texts) and `static constexpr auto fields = std::tuple{...}`.
template <class T>
struct Record;

template <class T>
concept Described = requires {
  Record<T>::name;
  Record<T>::fields;
};

// Whether a record may also be given as an array of its values.
enum class Forms : std::uint8_t { ObjectOrArray, ObjectOnly };

namespace detail {

std::string struct_expectation(std::string_view name);
std::string array_expectation(std::string_view name, std::size_t count);

template <class T>
constexpr std::size_t field_count =
    std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>;

template <class T, class F>
constexpr void for_each_field(F&& f) {
  std::apply([&](const auto&... field) { (f(field), ...); }, Record<T>::fields);
}

// Keys mostly arrive in declaration order, so the field after the previous
// one is tried first; then every field in turn.
template <class T>
constexpr std::array<std::array<std::string_view, 3>, field_count<T>> key_table() {
  std::array<std::array<std::string_view, 3>, field_count<T>> out{};
  std::size_t i = 0;
  for_each_field<T>([&](const auto& field) {
    out[i][0] = field.name;
    out[i][1] = field.aliases[0];
    out[i][2] = field.aliases[1];
    ++i;
  });
  return out;
}

// Equal-length keys, which are short: up to sixteen bytes two overlapping
// eight-byte words decide, up to eight two four-byte ones; cheaper than memcmp.
inline bool same_key_bytes(const char* a, const char* b, std::size_t n) {
  auto word8 = [](const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  auto word4 = [](const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  if (n >= 8 && n <= 16) return word8(a) == word8(b) && word8(a + n - 8) == word8(b + n - 8);
  if (n >= 4 && n < 8) return word4(a) == word4(b) && word4(a + n - 4) == word4(b + n - 4);
  return std::memcmp(a, b, n) == 0;
}

template <class T>
int field_index(std::string_view key, std::size_t hint) {
  static constexpr auto table = key_table<T>();
  auto matches = [&](std::size_t i) {
    for (std::string_view name : table[i]) {
      if (name.size() == key.size() && !name.empty() &&
          same_key_bytes(name.data(), key.data(), key.size())) {
        return true;
      }
    }
    return false;
  };
  if (hint < table.size() && matches(hint)) return static_cast<int>(hint);
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (matches(i)) return static_cast<int>(i);
  }
  return -1;
}

template <class T>
constexpr std::array<Presence, field_count<T>> presences() {
  std::array<Presence, field_count<T>> out{};
  std::size_t i = 0;
  for_each_field<T>([&](const auto& field) { out[i++] = field.presence; });
  return out;
}

template <class T>
constexpr std::array<std::string_view, field_count<T>> names() {
  std::array<std::string_view, field_count<T>> out{};
  std::size_t i = 0;
  for_each_field<T>([&](const auto& field) { out[i++] = field.name; });
  return out;
}

// Reads the value of field I into `out`.
template <class T, std::size_t I>
Result<void> read_field_at(Source& src, T& out) {
  const auto& field = std::get<I>(Record<T>::fields);
  using M = typename std::remove_cvref_t<decltype(field)>::Member;
  auto result = Codec<M>::read(src, out.*(field.member));
  // A concealed value's own error never shows the value, so it names the key
  // instead; errors of the text itself already carry their position.
  if constexpr (Concealed<M>::value) {
    if (!result && !result.error().positioned) {
      result.error().message += " in field `" + std::string(field.name) + "`";
    }
  }
  return result;
}

// Reads the value of the field at runtime index i, through a table of one
// reader per field: one indirect call, the result handed straight back.
template <class T>
Result<void> read_field(Source& src, T& out, std::size_t i) {
  using Reader = Result<void> (*)(Source&, T&);
  static constexpr auto readers = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Reader, sizeof...(I)>{&read_field_at<T, I>...};
  }
  (std::make_index_sequence<field_count<T>>{});
  return readers[i](src, out);
}

// The keys of an object after its begin_object (and after any keys the caller
// took itself), up to its end. A key equal to `taken` is one the caller read
// already, so it is refused as a duplicate, as it would be in one pass.
template <class T>
Result<void> read_object_members(Source& src, T& out, std::optional<std::string_view> taken) {
  constexpr std::size_t n = field_count<T>;
  static constexpr auto field_names = names<T>();
  static constexpr auto presence = presences<T>();
  std::bitset<n> seen;
  std::size_t hint = 0;
  while (auto key = TALVOR_TRY(src.next_key())) {
    if (taken && *key == *taken) return std::unexpected(Source::duplicate_field(*taken));
    const int index = field_index<T>(*key, hint);
    if (index < 0) {
      TALVOR_TRY(src.skip());
      continue;
    }
    const auto i = static_cast<std::size_t>(index);
    hint = i + 1;
    if (seen[i]) return std::unexpected(Source::duplicate_field(field_names[i]));
    seen[i] = true;
    TALVOR_TRY(read_field(src, out, i));
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!seen[i] && presence[i] == Presence::Required) {
      return std::unexpected(Source::missing_field(field_names[i]));
    }
  }
  return {};
}

template <class T>
Result<void> read_object_form(Source& src, T& out) {
  TALVOR_TRY(src.begin_object());
  return read_object_members(src, out, std::nullopt);
}

template <class T>
Result<void> read_array_form(Source& src, T& out) {
  constexpr std::size_t n = field_count<T>;
  static constexpr auto presence = presences<T>();
  TALVOR_TRY(src.begin_array());
  for (std::size_t i = 0; i < n; ++i) {
    if (!TALVOR_TRY(src.next_element())) {
      for (std::size_t j = i; j < n; ++j) {
        if (presence[j] != Presence::Defaulted) {
          return std::unexpected(Source::invalid_length(i, array_expectation(Record<T>::name, n)));
        }
      }
      return {};
    }
    TALVOR_TRY(read_field(src, out, i));
  }
  return src.end_of_fixed_array(n);
}

}  // namespace detail

template <Described T>
Result<void> read_record(Source& src, T& out, Forms forms = Forms::ObjectOrArray) {
  const Kind kind = TALVOR_TRY(src.peek());
  if (kind == Kind::Object) return detail::read_object_form(src, out);
  if (kind == Kind::Array && forms == Forms::ObjectOrArray)
    return detail::read_array_form(src, out);
  return std::unexpected(src.invalid_type(detail::struct_expectation(Record<T>::name)));
}

// The rest of an object whose begin_object and first key and value the caller
// consumed (a tagged union's tag, `taken`): its other keys read into `out`.
template <Described T>
Result<void> read_rest_of_object(Source& src, T& out, std::string_view taken) {
  return detail::read_object_members(src, out, taken);
}

// Writes the record's keys in declaration order, leaving out those whose
// omission rule holds; the caller may add keys before or after (tags, flattening).
template <Described T>
void write_fields(Writer& w, const T& v) {
  detail::for_each_field<T>([&](const auto& field) {
    using M = typename std::remove_cvref_t<decltype(field)>::Member;
    const M& value = v.*(field.member);
    if (field.omit != nullptr && field.omit(value)) return;
    w.key(field.name);
    Codec<M>::write(w, value);
  });
}

template <Described T>
struct Codec<T> {
  static Result<void> read(Source& src, T& out) { return read_record(src, out); }
  static void write(Writer& w, const T& v) {
    w.begin_object();
    write_fields(w, v);
    w.end_object();
  }
};

// ---------------------------------------------------------------- entry points

// One JSON text holding one value and nothing after it but white space.
template <class T>
Result<T> from_text(std::string_view text) {
  TextSource src(text);
  T out{};
  if (auto r = Codec<T>::read(src, out); !r)
    return std::unexpected(src.locate(std::move(r).error()));
  TALVOR_TRY(src.finish());
  return out;
}

// An already parsed IPC argument (see to_tree).
template <class T>
Result<T> from_tree(const Value& v) {
  ValueSource src(v, Path::Tree);
  T out{};
  TALVOR_TRY(Codec<T>::read(src, out));
  return out;
}

// Content that a reader buffered first (tagged and flattened records).
template <class T>
Result<T> from_buffered(const Value& v) {
  ValueSource src(v, Path::Buffered);
  T out{};
  TALVOR_TRY(Codec<T>::read(src, out));
  return out;
}

template <class T>
std::string to_text(const T& v) {
  std::string out;
  Writer w(out);
  Codec<T>::write(w, v);
  return out;
}

// A generic value read from text, members kept in order with any repeats.
Result<Value> parse_text(std::string_view text);

}  // namespace talvor::json
