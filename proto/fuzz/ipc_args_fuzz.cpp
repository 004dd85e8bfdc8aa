// The IPC argument tree: what the page sends, parsed and turned into the
// tree a command reads, then read as the lab's requests, the sweep axes and
// the exchange credentials. Each reads stably, and no error text holds a key
// or secret the credentials carried.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_rules.hpp"
#include "talvor/engine/talvor_axes.hpp"
#include "talvor/proto/exchange_keys.hpp"
#include "talvor/proto/lab_requests.hpp"

namespace json = talvor::json;
namespace proto = talvor::proto;

namespace {

constexpr std::array<std::string_view, 3> secret_keys = {"api_key", "api_secret", "private_key"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = json::parse_text(text);
  if (!value) return 0;
  const json::Value tree = json::to_tree(*value);
  // The tree a command gets is itself a value that writes and reads back.
  const auto again = json::parse_text(json::to_text(tree));
  if (!again || !(json::to_tree(*again) == tree)) {
    talvor::fuzz::broken("the argument tree writes and reads back", json::to_text(tree));
  }
  talvor::fuzz::check_stable(json::from_tree<talvor::engine::TalvorAxes>(tree));
  talvor::fuzz::check_stable(json::from_tree<proto::SweepRequest>(tree));
  talvor::fuzz::check_stable(json::from_tree<proto::KorrivaneSweepRequest>(tree));
  talvor::fuzz::check_stable(json::from_tree<proto::CalcJobRequest>(tree));
  talvor::fuzz::check_stable_keeping_secrets(text, secret_keys, [](const json::Value& v) {
    return json::from_tree<proto::ExchangeKeysPush>(json::to_tree(v));
  });
  talvor::fuzz::check_stable_keeping_secrets(text, secret_keys, [](const json::Value& v) {
    return json::from_tree<proto::ConnectionAddRequest>(json::to_tree(v));
  });
  talvor::fuzz::check_stable_keeping_secrets(text, secret_keys, [](const json::Value& v) {
    return json::from_tree<proto::BybitKeyPush>(json::to_tree(v));
  });
  return 0;
}
