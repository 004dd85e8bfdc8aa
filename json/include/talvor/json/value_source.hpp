#pragma once
// Reads records out of an already parsed value: the IPC argument tree
// (Path::Tree) or content a reader buffered first (Path::Buffered).

#include <vector>

#include "talvor/json/source.hpp"

namespace talvor::json {

class ValueSource final : public Source {
 public:
  ValueSource(const Value& root, Path path) : next_(&root), path_(path) {}

  Path path() const override { return path_; }
  Result<Kind> peek() override;
  Result<void> read_null() override;
  Result<bool> read_bool() override;
  Result<Number> read_number() override;
  Result<std::string_view> read_string() override;
  Result<void> begin_object() override;
  Result<std::optional<std::string_view>> next_key() override;
  Result<void> begin_array() override;
  Result<bool> next_element() override;
  Result<void> skip() override;
  Result<Value> buffer() override;

 private:
  struct Frame {
    const Value* container;
    std::size_t index;
  };
  const Value& take();

  const Value* next_;
  Path path_;
  std::vector<Frame> frames_;
};

}  // namespace talvor::json
