// The IPC argument records the ipc_args target leaves out, as a command reads
// them from the page's argument tree: a coin's configuration, the install
// parameters, a report request, the rows query and the favourites' records.
// Each reads stably, and the install parameters never put a password or key
// into an error text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_rules.hpp"
#include "talvor/backend/commands/install.hpp"
#include "talvor/backend/rows_query.hpp"
#include "talvor/cabinet/favorites.hpp"
#include "talvor/proto/coin_config.hpp"
#include "talvor/proto/lab_requests.hpp"

namespace json = talvor::json;

namespace {

constexpr std::array<std::string_view, 3> secret_keys = {"password", "private_key",
                                                         "key_passphrase"};

template <class T>
void read_tree(const json::Value& tree) {
  talvor::fuzz::check_stable(json::from_tree<T>(tree));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = json::parse_text(text);
  if (!value) return 0;
  const json::Value tree = json::to_tree(*value);
  read_tree<talvor::proto::CoinConfig>(tree);
  read_tree<talvor::proto::ReportRequest>(tree);
  read_tree<talvor::backend::RowsQuery>(tree);
  read_tree<talvor::cabinet::FavoriteIdentity>(tree);
  read_tree<talvor::cabinet::FavoriteCombo>(tree);
  read_tree<talvor::cabinet::FavoriteListBody>(tree);
  talvor::fuzz::check_stable_keeping_secrets(text, secret_keys, [](const json::Value& v) {
    return json::from_tree<talvor::backend::commands::InstallParams>(json::to_tree(v));
  });
  return 0;
}
