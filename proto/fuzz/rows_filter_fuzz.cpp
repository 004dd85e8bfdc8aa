// The rows-range filter: the interface's ranges read from the argument tree
// and encoded for the query "f=field:min:max,...". Whatever the field names
// hold, the text has exactly one "," between ranges and two ":" in each, so
// no name can add a range, a bound or another query key.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_rules.hpp"
#include "talvor/proto/rows_filter.hpp"

namespace json = talvor::json;
namespace proto = talvor::proto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = json::parse_text(text);
  if (!value) return 0;
  const auto ranges = json::from_tree<std::vector<proto::RowsRange>>(json::to_tree(*value));
  talvor::fuzz::check_stable(ranges);
  if (!ranges) return 0;
  const std::string encoded = proto::encode_rows_ranges(*ranges);
  const auto commas = static_cast<std::size_t>(std::ranges::count(encoded, ','));
  const auto colons = static_cast<std::size_t>(std::ranges::count(encoded, ':'));
  if (!ranges->empty() && (commas != ranges->size() - 1 || colons != 2 * ranges->size())) {
    talvor::fuzz::broken("one range per comma, two bounds per range", encoded);
  }
  for (char c : encoded) {
    if (c == '&' || c == '#' || c == '=' || c == '+' || c == ' ' ||
        static_cast<unsigned char>(c) < 0x20) {
      talvor::fuzz::broken("the encoded filter stays one query value", encoded);
    }
  }
  const std::string escaped = proto::escape(text);
  if (!std::ranges::all_of(escaped, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
               c == '%';
      })) {
    talvor::fuzz::broken("escape leaves only unreserved bytes and escapes", escaped);
  }
  return 0;
}
