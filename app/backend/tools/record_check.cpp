// Reads the records the interface builds the way the backend reads a command's
// argument, and says what it made of each, so the interface's tests can show
// that every configuration it sends is taken as it was meant.
//
// One request a line on standard input:   {"record":"CoinConfig","value":{...}}
// One answer a line on standard output:   {"ok":true,"written":{...}}
//                                     or  {"ok":false,"error":"..."}
// `written` is the record as the backend writes it again. Sweep axes also
// answer "combinations": the sweep's total count. Records: CoinConfig,
// EntryFilters, TalvorAxes.
#include <iostream>
#include <string>
#include <string_view>

#include "talvor/engine/entry.hpp"
#include "talvor/engine/sweep.hpp"
#include "talvor/engine/talvor_axes.hpp"
#include "talvor/json/codec.hpp"
#include "talvor/json/writer.hpp"
#include "talvor/proto/coin_config.hpp"

namespace json = talvor::json;
namespace engine = talvor::engine;

namespace {

std::string refusal(std::string_view reason) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.key("ok");
  w.boolean(false);
  w.key("error");
  w.string(reason);
  w.end_object();
  return out;
}

template <class T>
std::string written(const T& record, const engine::SweepCombinations* count = nullptr) {
  std::string out = R"({"ok":true,"written":)" + json::to_text(record);
  if (count != nullptr) out += R"(,"combinations":)" + std::to_string(count->total);
  return out + "}";
}

std::string check(std::string_view line) {
  auto request = json::parse_text(line);
  if (!request) return refusal("the request is not JSON: " + request.error().message);
  const json::Value tree = json::to_tree(std::move(*request));
  const json::Value* record = tree.kind() == json::Kind::Object ? tree.find("record") : nullptr;
  const json::Value* value = tree.kind() == json::Kind::Object ? tree.find("value") : nullptr;
  if (record == nullptr || record->kind() != json::Kind::String || value == nullptr) {
    return refusal("a request names a `record` and holds its `value`");
  }

  const std::string& name = record->as_string();
  if (name == "CoinConfig") {
    auto read = json::from_tree<talvor::proto::CoinConfig>(*value);
    return read ? written(*read) : refusal(read.error().message);
  }
  if (name == "EntryFilters") {
    auto read = json::from_tree<engine::EntryFilters>(*value);
    return read ? written(*read) : refusal(read.error().message);
  }
  if (name == "TalvorAxes") {
    auto read = json::from_tree<engine::TalvorAxes>(*value);
    if (!read) return refusal(read.error().message);
    auto count = engine::count_grid(*read, 0);
    return count ? written(*read, &*count) : refusal(count.error().message);
  }
  return refusal("unknown record " + name);
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) std::cout << check(line) << '\n';
  return 0;
}
