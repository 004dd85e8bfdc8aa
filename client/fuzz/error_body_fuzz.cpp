// Error bodies: a failure reply's text becomes an error body whatever it
// holds, and that body writes a text that reads back as the same body; the
// body read as a record on its own reads stably.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_rules.hpp"
#include "talvor/client/client_error.hpp"

namespace json = talvor::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const talvor::proto::ErrorBody body = talvor::client::parse_error_body(text);
  const std::string written = json::to_text(body);
  const auto again = json::from_text<talvor::proto::ErrorBody>(written);
  if (!again || !(*again == body)) talvor::fuzz::broken("an error body reads back", written);
  talvor::fuzz::read_text_and_tree<talvor::proto::ErrorBody>(text);
  (void)talvor::client::transport_detail(text);
  return 0;
}
