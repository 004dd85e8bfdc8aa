/*
 * Manages the user's lists of saved lab results and the library in the account. Arguments are
 * checked first, and the API call then runs inside session->with_token, which supplies the token.
 * Most replies go out through answer_account, but a saved list passes through unwrapped, which
 * takes it out of its envelope.
 */
#include "talvor/backend/commands/lab_lists.hpp"

#include "talvor/backend/account_command.hpp"

namespace talvor::backend::commands {

namespace {

// Used for the library only; lab_lists asks for no page. The favorites have a constant of their
// own, so a change here does not reach them.
constexpr std::uint32_t page_size = 50;

// The site answers a saved list inside {"data": ...}; the interface gets the list.
Reply unwrapped(Chained<cabinet::LabListEnvelope> saved) {
  if (!saved) return reject(saved.error());
  return resolve(saved->data);
}

}  // namespace

net::awaitable<Reply> lab_lists(Call call) {
  co_return answer_account(
      co_await call.state->session->with_token<std::optional<cabinet::LabListsPage>>(
          [](const CabinetApi& api, Secret token) { return api.lab_lists(std::move(token)); }));
}

// Creates and updates through one command: with a listId the list is updated, without one a new
// list is made. Name and color are required both times, so an update must send the unchanged one
// too.
net::awaitable<Reply> lab_list_save(Call call) {
  const Args args = call.arguments();
  auto list_id = args.optional<std::int64_t>("listId");
  if (!list_id) co_return std::unexpected(std::move(list_id).error());
  auto name = args.required<std::string>("name");
  if (!name) co_return std::unexpected(std::move(name).error());
  auto color = args.required<std::string>("color");
  if (!color) co_return std::unexpected(std::move(color).error());
  co_return unwrapped(co_await call.state->session->with_token<cabinet::LabListEnvelope>(
      [&](const CabinetApi& api, Secret token) {
        // The first star opens the parsed argument, the second the optional id in it. An id of 0
        // still counts as given and leads to an update.
        if (*list_id) return api.update_lab_list(std::move(token), **list_id, *name, *color);
        return api.create_lab_list(std::move(token), *name, *color);
      }));
}

net::awaitable<Reply> lab_list_delete(Call call) {
  auto id = call.arguments().required<std::int64_t>("listId");
  if (!id) co_return std::unexpected(std::move(id).error());
  co_return answer_account(co_await call.state->session->with_token<void>(
      [id = *id](const CabinetApi& api, Secret token) {
        return api.delete_lab_list(std::move(token), id);
      }));
}

net::awaitable<Reply> library_list(Call call) {
  auto page = call.arguments().required<std::uint32_t>("page");
  if (!page) co_return std::unexpected(std::move(page).error());
  co_return answer_account(co_await call.state->session->with_token<cabinet::LibraryPage>(
      [page = *page](const CabinetApi& api, Secret token) {
        return api.library(std::move(token), page, page_size);
      }));
}

// Takes the id of a saved favorite, not of a library entry.
net::awaitable<Reply> library_add(Call call) {
  auto id = call.arguments().required<std::int64_t>("favoriteId");
  if (!id) co_return std::unexpected(std::move(id).error());
  co_return answer_account(co_await call.state->session->with_token<cabinet::AddToLibrary>(
      [id = *id](const CabinetApi& api, Secret token) {
        return api.add_to_library(std::move(token), id);
      }));
}

}  // namespace talvor::backend::commands
