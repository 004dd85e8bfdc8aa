/*
 * Compares JSON values, looks up object members and rebuilds a tree with sorted, unique keys. An
 * object is a sequence of members in which a key may repeat; find and to_tree both settle a repeat
 * in favour of the last one.
 */
#include "talvor/json/value.hpp"

#include <algorithm>

namespace talvor::json {

// The kinds must match first, so an unsigned 1 and a float 1.0 are unequal.
bool operator==(const Number& a, const Number& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Number::Kind::Unsigned:
      return a.u == b.u;
    case Number::Kind::Signed:
      return a.i == b.i;
    case Number::Kind::Float:
      return a.f == b.f;
  }
  return false;
}

bool operator==(const Value& a, const Value& b) {
  return a.data_ == b.data_;
}

const Value* Value::find(std::string_view key) const {
  const auto& members = as_object();
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->key == key) return &it->value;
  }
  return nullptr;
}

Value to_tree(Value v) {
  if (v.kind() == Kind::Array) {
    for (Value& item : v.as_array()) item = to_tree(std::move(item));
  } else if (v.kind() == Kind::Object) {
    auto& members = v.as_object();
    // A stable sort keeps repeated keys in document order, so the last one wins.
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.key < b.key; });
    Value::Object unique;
    unique.reserve(members.size());
    for (Member& m : members) {
      // Sorting has put equal keys side by side, so a look at the last kept member is enough: b:1,
      // a:2, b:3 becomes a:2, b:3.
      if (!unique.empty() && unique.back().key == m.key) {
        unique.back().value = to_tree(std::move(m.value));
      } else {
        unique.push_back(Member{std::move(m.key), to_tree(std::move(m.value))});
      }
    }
    members = std::move(unique);
  }
  return v;
}

}  // namespace talvor::json
