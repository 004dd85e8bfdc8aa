/*
 * Looks up, saves, lists and deletes saved lab results in the user's account, fetches their
 * reports and assigns them to lists. Each command checks its arguments first, then gives
 * session->with_token a closure that makes the one API call with the token it receives, and
 * answer_account turns the result into the reply. Rejected arguments therefore end a command
 * before the session is asked for a token.
 */
#include "talvor/backend/commands/lab_favorites.hpp"

#include <algorithm>
#include <charconv>

#include "talvor/backend/account_command.hpp"

namespace talvor::backend::commands {

namespace {

// Fixed here: the interface chooses the page but not its size.
constexpr std::uint32_t page_size = 50;

// False for empty text, so a sign with no digits after it is not a number.
bool ascii_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Never fails: text that is no valid id selects everything. "none" gives the favorites without a
// list, "7" and "+7" give list 7, and "-7" gives list -7.
cabinet::ListSelector list_filter(const std::optional<std::string>& list) {
  using cabinet::ListSelector;
  if (!list) return ListSelector::all();
  if (*list == "none") return ListSelector::unlisted();
  // One sign at most: from_chars reads a "-" but not a "+".
  std::string_view number = *list;
  const bool plus = number.starts_with('+');
  if (plus) number.remove_prefix(1);
  // A minus is stripped only when no plus came before it: "+-7" leaves "-7" here, fails the digit
  // check and selects everything.
  const std::string_view digits = !plus && number.starts_with('-') ? number.substr(1) : number;
  if (!ascii_digits(digits)) return ListSelector::all();
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), id);
  // The digits are already checked, so this catches numbers too large for 64 bits, such as
  // 99999999999999999999.
  if (error != std::errc{} || end != number.data() + number.size()) return ListSelector::all();
  return ListSelector::list(id);
}

net::awaitable<Reply> lab_lookup(Call call) {
  auto identity = call.arguments().required<cabinet::FavoriteIdentity>("identity");
  if (!identity) co_return std::unexpected(std::move(identity).error());
  // The closure may hold a reference because identity lives in the coroutine frame until the
  // co_await is done.
  co_return answer_account(co_await call.state->session->with_token<cabinet::LookupResult>(
      [&identity](const CabinetApi& api, Secret token) {
        return api.lookup_favorite(std::move(token), *identity);
      }));
}

net::awaitable<Reply> lab_save(Call call) {
  auto combo = call.arguments().required<cabinet::FavoriteCombo>("combo");
  if (!combo) co_return std::unexpected(std::move(combo).error());
  co_return answer_account(co_await call.state->session->with_token<cabinet::SaveResult>(
      [&combo](const CabinetApi& api, Secret token) {
        return api.save_rerun(std::move(token), *combo);
      }));
}

net::awaitable<Reply> lab_delete(Call call) {
  auto id = call.arguments().required<std::int64_t>("favoriteId");
  if (!id) co_return std::unexpected(std::move(id).error());
  co_return answer_account(co_await call.state->session->with_token<void>(
      [id = *id](const CabinetApi& api, Secret token) {
        return api.delete_favorite(std::move(token), id);
      }));
}

// The report is optional in the reply type, so a favorite without one is not an error by itself.
net::awaitable<Reply> lab_report_get(Call call) {
  auto id = call.arguments().required<std::int64_t>("favoriteId");
  if (!id) co_return std::unexpected(std::move(id).error());
  co_return answer_account(
      co_await call.state->session->with_token<std::optional<cabinet::FavoriteReport>>(
          [id = *id](const CabinetApi& api, Secret token) {
            return api.favorite_report(std::move(token), id);
          }));
}

net::awaitable<Reply> lab_set_list(Call call) {
  const Args args = call.arguments();
  auto id = args.required<std::int64_t>("favoriteId");
  if (!id) co_return std::unexpected(std::move(id).error());
  auto list_id = args.optional<std::int64_t>("listId");
  if (!list_id) co_return std::unexpected(std::move(list_id).error());
  // An absent listId is passed on as an empty optional and not rejected; the favorite's id is what
  // must be given.
  co_return answer_account(co_await call.state->session->with_token<cabinet::FavoriteListSet>(
      [id = *id, list_id = *list_id](const CabinetApi& api, Secret token) {
        return api.set_favorite_list(std::move(token), id, list_id);
      }));
}

net::awaitable<Reply> lab_list(Call call) {
  const Args args = call.arguments();
  auto page = args.required<std::uint32_t>("page");
  if (!page) co_return std::unexpected(std::move(page).error());
  auto list = args.optional<std::string>("list");
  if (!list) co_return std::unexpected(std::move(list).error());
  co_return answer_account(co_await call.state->session->with_token<cabinet::FavoritesPage>(
      [page = *page, selector = list_filter(*list)](const CabinetApi& api, Secret token) {
        return api.favorites(std::move(token), page, page_size, selector);
      }));
}

}  // namespace talvor::backend::commands
