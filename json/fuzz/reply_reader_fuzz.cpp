// Feeds arbitrary bytes to the reply reader, both as a generic value and as a
// record, and writes back what it reads: no input may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_rules.hpp"
#include "talvor/json/codec.hpp"

namespace {

struct Probe {
  std::uint32_t count = 0;
  double price = 0;
  std::optional<std::string> label;
  std::vector<Probe> children;
  talvor::json::Value extra;
};

}  // namespace

template <>
struct talvor::json::Record<Probe> {
  using T = Probe;
  static constexpr std::string_view name = "Probe";
  static constexpr auto fields = std::tuple{
      required("count", &T::count), defaulted("price", &T::price), optional("label", &T::label),
      defaulted("children", &T::children), defaulted("extra", &T::extra)};
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto value = talvor::json::parse_text(text)) {
    // What was read must be written as JSON that reads back the same.
    const std::string written = talvor::json::to_text(*value);
    auto again = talvor::json::parse_text(written);
    if (!again || !(*again == *value)) __builtin_trap();
    (void)talvor::json::from_buffered<Probe>(*value);
    (void)talvor::json::from_tree<Probe>(talvor::json::to_tree(*value));
  }
  talvor::fuzz::check_stable(talvor::json::from_text<Probe>(text));
  return 0;
}
