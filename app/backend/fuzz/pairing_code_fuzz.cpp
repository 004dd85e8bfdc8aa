// Pairing codes, which arrive pasted or scanned from anywhere: a code either
// reads to values every request can carry (a host read one way, a pin, a
// token that fits on a header line and within its bound) and writes a code
// that reads back the same, or is refused with a printable text that never
// repeats the token.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_rules.hpp"
#include "talvor/backend/pairing.hpp"
#include "talvor/client/url.hpp"
#include "talvor/https/header.hpp"

using talvor::backend::Pairing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = Pairing::parse(text);
  if (!parsed) {
    const std::string message = parsed.error().text();
    for (char c : message) {
      if (static_cast<unsigned char>(c) < 0x20)
        talvor::fuzz::broken("a refusal is printable", message);
    }
    // Only a code that holds a letter no refusal holds can show an echo: a
    // fuzzer soon spells the refusals' own words, which prove nothing.
    const bool foreign = text.find_first_of("qxzjQXZJ") != std::string_view::npos;
    if (size >= 16 && foreign && message.find(text) != std::string::npos) {
      talvor::fuzz::broken("a refusal never repeats the code", message);
    }
    return 0;
  }
  if (!talvor::client::is_valid_host(parsed->host))
    talvor::fuzz::broken("the host is valid", parsed->host);
  if (parsed->port == 0) talvor::fuzz::broken("the port is not 0", "");
  const std::string& token = parsed->token.reveal();
  if (!talvor::https::is_header_value(token) || token.size() > 4096) {
    talvor::fuzz::broken("the token fits a request's header", "");
  }
  const auto again = Pairing::parse(Pairing::encode(*parsed).reveal());
  if (!again || !(*again == *parsed))
    talvor::fuzz::broken("a code read writes a code that reads back", parsed->host);
  return 0;
}
