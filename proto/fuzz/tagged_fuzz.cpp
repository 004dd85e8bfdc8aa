// The tagged-union reader: the live stream's messages, the report's states and
// the calculator's outcomes (a union nested in a union). Each reads stably,
// and an object reads the same with its tag first (read in place) as with its
// tag last (buffered first).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_rules.hpp"
#include "talvor/proto/calc_job.hpp"
#include "talvor/proto/live_stream.hpp"
#include "talvor/proto/report.hpp"

namespace json = talvor::json;
namespace proto = talvor::proto;

namespace {

// The object written with its `tag` member first, then with it last.
std::pair<std::string, std::string> both_placements(const json::Value& object,
                                                    std::string_view tag) {
  json::Value::Object first;
  json::Value::Object last;
  for (const auto& m : object.as_object()) {
    if (m.key == tag) first.push_back(m);
  }
  for (const auto& m : object.as_object()) {
    if (m.key != tag) {
      first.push_back(m);
      last.push_back(m);
    }
  }
  for (const auto& m : object.as_object()) {
    if (m.key == tag) last.push_back(m);
  }
  return {json::to_text(json::Value(std::move(first))),
          json::to_text(json::Value(std::move(last)))};
}

template <class V>
void check_placement(const json::Value& value) {
  if (value.kind() != json::Kind::Object) return;
  const auto [first, last] = both_placements(value, proto::TaggedNames<V>::tag);
  const auto a = json::from_text<V>(first);
  const auto b = json::from_text<V>(last);
  if (a.has_value() != b.has_value()) {
    talvor::fuzz::broken("the tag's place changes what is read",
                         first + "\n" + last + "\n" + (a ? b.error() : a.error()).message);
  }
  if (a && json::to_text(*a) != json::to_text(*b)) {
    talvor::fuzz::broken("the tag's place changes the value read", first + "\n" + last);
  }
}

template <class V>
void check(std::string_view text, const std::optional<json::Value>& value) {
  talvor::fuzz::check_stable(json::from_text<V>(text));
  if (!value) return;
  talvor::fuzz::check_stable(json::from_tree<V>(json::to_tree(*value)));
  check_placement<V>(*value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<json::Value> value;
  if (auto parsed = json::parse_text(text)) value = std::move(*parsed);
  check<proto::WsServerEvent>(text, value);
  check<proto::WsClientOp>(text, value);
  check<proto::ReportStatus>(text, value);
  check<proto::CalcOutcome>(text, value);
  return 0;
}
