#pragma once
// Another source read as if its values had been buffered first. A tagged union
// whose tag comes first reads its variant straight from the text instead of
// building a value tree; through this view the variant's readers still see
// Path::Buffered and accept exactly what they accept from buffered content.

#include "talvor/json/source.hpp"

namespace talvor::json {

class BufferedView final : public Source {
 public:
  explicit BufferedView(Source& inner) : inner_(inner) {}

  Path path() const override { return Path::Buffered; }
  Result<Kind> peek() override { return inner_.peek(); }
  Result<void> read_null() override { return inner_.read_null(); }
  Result<bool> read_bool() override { return inner_.read_bool(); }
  Result<Number> read_number() override { return inner_.read_number(); }
  Result<Number> read_number_as(std::string_view expected) override {
    return inner_.read_number_as(expected);
  }
  Result<std::string_view> read_string() override { return inner_.read_string(); }
  Result<void> begin_object() override { return inner_.begin_object(); }
  Result<std::optional<std::string_view>> next_key() override { return inner_.next_key(); }
  Result<void> begin_array() override { return inner_.begin_array(); }
  Result<bool> next_element() override { return inner_.next_element(); }
  Result<Number> read_number_saturating() override { return inner_.read_number_saturating(); }
  Result<void> skip() override { return inner_.skip(); }
  Result<Value> buffer() override { return inner_.buffer(); }
  Result<Value> buffer_saturating() override { return inner_.buffer_saturating(); }

 private:
  Source& inner_;
};

}  // namespace talvor::json
