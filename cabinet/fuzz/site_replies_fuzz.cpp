// The account site's replies, read with their lenient numbers (numbers as
// text, fractions where integers stand): each reads stably, and the sign-in
// reply that carries the device code never puts it into an error text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_rules.hpp"
#include "talvor/cabinet/favorites.hpp"
#include "talvor/cabinet/library.hpp"
#include "talvor/cabinet/oauth.hpp"

namespace json = talvor::json;
namespace cabinet = talvor::cabinet;

namespace {

constexpr std::array<std::string_view, 1> token_keys = {"device_code"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  talvor::fuzz::check_stable(json::from_text<cabinet::FavoritesPage>(text));
  talvor::fuzz::check_stable(json::from_text<cabinet::LabListsPage>(text));
  talvor::fuzz::check_stable(json::from_text<cabinet::LibraryPage>(text));
  talvor::fuzz::check_stable(json::from_text<cabinet::SharedSetting>(text));
  talvor::fuzz::check_stable(json::from_text<cabinet::DeviceCodeResponse>(text));
  talvor::fuzz::check_stable_keeping_secrets(text, token_keys, [](const json::Value& v) {
    return json::from_text<cabinet::DeviceCodeResponse>(json::to_text(v));
  });
  return 0;
}
