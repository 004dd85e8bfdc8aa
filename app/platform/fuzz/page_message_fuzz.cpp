// The bridge's page message: any text the page posts either is a call
// {id, cmd, args} or is dropped; a call's arguments written into the reply
// text stay data: no "<", U+2028 or U+2029 survives, and the text reads
// back as the same arguments; an event batch carrying them reads as JSON.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_rules.hpp"
#include "talvor/json/codec.hpp"
#include "talvor/platform/bridge_messages.hpp"

namespace json = talvor::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto call = talvor::platform::parse_page_call(text);
  if (!call) return 0;
  const std::string args = json::to_text(call->args);
  const std::string safe = talvor::platform::script_safe(args);
  if (safe.find('<') != std::string::npos || safe.find("\u2028") != std::string::npos ||
      safe.find("\u2029") != std::string::npos) {
    talvor::fuzz::broken("the reply script holds only data", safe);
  }
  const auto back = json::parse_text(safe);
  if (!back || !(*back == call->args)) talvor::fuzz::broken("the script's data reads back", safe);
  talvor::platform::EventBatch batch;
  batch.add(call->command, args);
  const std::string events = batch.take();
  if (!json::parse_text(events)) talvor::fuzz::broken("the event batch reads as JSON", events);
  return 0;
}
