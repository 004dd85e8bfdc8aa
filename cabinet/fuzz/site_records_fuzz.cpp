// The account site's records that the site replies target leaves out, and its
// error bodies, in one target: the first byte picks the record, the rest is
// the reply's text. Each reads stably or fails with a printable error; the
// token pair never puts a token into an error text.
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
using talvor::fuzz::read_text_and_tree;
using talvor::fuzz::Reader;

namespace {

constexpr std::array<std::string_view, 2> token_keys = {"access_token", "refresh_token"};

void read_token_pair(std::string_view text) {
  talvor::fuzz::check_stable_keeping_secrets(text, token_keys, [](const json::Value& v) {
    return json::from_text<cabinet::TokenPair>(json::to_text(v));
  });
}

constexpr Reader readers[] = {
    read_text_and_tree<cabinet::Favorite>,
    read_text_and_tree<cabinet::LabList>,
    read_text_and_tree<cabinet::LabListEnvelope>,
    read_text_and_tree<cabinet::LookupResult>,
    read_text_and_tree<cabinet::SaveResult>,
    read_text_and_tree<cabinet::LibraryEntry>,
    read_text_and_tree<cabinet::AddToLibrary>,
    read_text_and_tree<cabinet::ShareLink>,
    read_text_and_tree<cabinet::TerminalRelease>,
    read_text_and_tree<cabinet::UserInfo>,
    read_text_and_tree<cabinet::TokenPair>,
    read_token_pair,
    read_text_and_tree<cabinet::OAuthErrorBody>,
    read_text_and_tree<cabinet::DeviceSummary>,
    read_text_and_tree<cabinet::DeviceLimitErrorBody>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  talvor::fuzz::read_with_first_byte(readers, data, size);
  return 0;
}
