#pragma once
// A generic JSON value. It serves two shapes of input:
//  - buffered content: objects keep their members in document order, duplicates
//    included, so a record read from it can still refuse a repeated key;
//  - the IPC argument tree: objects hold each key once, in ascending byte order
//    (see to_tree), as the framework hands them to a command.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace talvor::json {

// The kind of a JSON number follows its lexeme: an integer literal that fits
// 64 bits is an integer, everything else (fraction, exponent, too large) a float.
struct Number {
  enum class Kind : std::uint8_t { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  union {
    std::uint64_t u;
    std::int64_t i;
    double f;
  };

  Number() : u(0) {}
  static Number of_unsigned(std::uint64_t v) {
    Number n;
    n.kind = Kind::Unsigned;
    n.u = v;
    return n;
  }
  static Number of_signed(std::int64_t v) {
    Number n;
    n.kind = Kind::Signed;
    n.i = v;
    return n;
  }
  static Number of_float(double v) {
    Number n;
    n.kind = Kind::Float;
    n.f = v;
    return n;
  }
  double as_double() const {
    switch (kind) {
      case Kind::Unsigned:
        return static_cast<double>(u);
      case Kind::Signed:
        return static_cast<double>(i);
      case Kind::Float:
        return f;
    }
    return 0;
  }
  friend bool operator==(const Number& a, const Number& b);
};

enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

struct Member;

class Value {
 public:
  using Array = std::vector<Value>;
  using Object = std::vector<Member>;

  // Every member that touches the variant is defined after Member, where the
  // object alternative is a complete type.
  Value();
  Value(std::nullptr_t);
  Value(bool b);
  Value(Number n);
  Value(std::string s);
  Value(const char* s);
  Value(Array a);
  Value(Object o);

  Kind kind() const;
  bool is_null() const { return kind() == Kind::Null; }

  bool as_bool() const;
  const Number& as_number() const;
  const std::string& as_string() const;
  const Array& as_array() const;
  Array& as_array();
  const Object& as_object() const;
  Object& as_object();

  // The value of the last member named `key`, or null when there is none.
  const Value* find(std::string_view key) const;

  friend bool operator==(const Value&, const Value&);

 private:
  std::variant<std::nullptr_t, bool, Number, std::string, Array, Object> data_;
};

struct Member {
  std::string key;
  Value value;
  friend bool operator==(const Member&, const Member&) = default;
};

inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : data_(b) {}
inline Value::Value(Number n) : data_(n) {}
inline Value::Value(std::string s) : data_(std::move(s)) {}
inline Value::Value(const char* s) : data_(std::string(s)) {}
inline Value::Value(Array a) : data_(std::move(a)) {}
inline Value::Value(Object o) : data_(std::move(o)) {}
inline Kind Value::kind() const {
  return static_cast<Kind>(data_.index());
}
inline bool Value::as_bool() const {
  return std::get<bool>(data_);
}
inline const Number& Value::as_number() const {
  return std::get<Number>(data_);
}
inline const std::string& Value::as_string() const {
  return std::get<std::string>(data_);
}
inline const Value::Array& Value::as_array() const {
  return std::get<Array>(data_);
}
inline Value::Array& Value::as_array() {
  return std::get<Array>(data_);
}
inline const Value::Object& Value::as_object() const {
  return std::get<Object>(data_);
}
inline Value::Object& Value::as_object() {
  return std::get<Object>(data_);
}

// Turns buffered content into the shape of the IPC argument tree: in every
// object a repeated key keeps its last value and the keys are sorted by bytes.
Value to_tree(Value v);

}  // namespace talvor::json
