/*
 * Reads an already built Value tree step by step. next_ points at the value to be read;
 * begin_object and begin_array take it and push a frame, then next_key or next_element points
 * next_ at the following child, or pops the frame at the end. The source holds pointers into the
 * tree, which must outlive it.
 */
#include "talvor/json/value_source.hpp"

namespace talvor::json {

// Needs a pending value. Clearing next_ makes a later peek report an error until a new child is
// selected.
const Value& ValueSource::take() {
  const Value* v = next_;
  next_ = nullptr;
  return *v;
}

Result<Kind> ValueSource::peek() {
  if (next_ == nullptr) return fail("no value to read");
  return next_->kind();
}

Result<void> ValueSource::read_null() {
  take();
  return {};
}

Result<bool> ValueSource::read_bool() {
  return take().as_bool();
}

Result<Number> ValueSource::read_number() {
  return take().as_number();
}

Result<std::string_view> ValueSource::read_string() {
  return std::string_view(take().as_string());
}

Result<void> ValueSource::begin_object() {
  frames_.push_back({&take(), 0});
  return {};
}

Result<std::optional<std::string_view>> ValueSource::next_key() {
  Frame& top = frames_.back();
  const auto& members = top.container->as_object();
  if (top.index == members.size()) {
    frames_.pop_back();
    return std::nullopt;
  }
  const Member& m = members[top.index++];
  next_ = &m.value;
  return std::string_view(m.key);
}

Result<void> ValueSource::begin_array() {
  frames_.push_back({&take(), 0});
  return {};
}

Result<bool> ValueSource::next_element() {
  Frame& top = frames_.back();
  const auto& items = top.container->as_array();
  if (top.index == items.size()) {
    frames_.pop_back();
    return false;
  }
  next_ = &items[top.index++];
  return true;
}

Result<void> ValueSource::skip() {
  take();
  return {};
}

Result<Value> ValueSource::buffer() {
  return take();
}

}  // namespace talvor::json
