#pragma once
// Lab favourites kept on the account site: saved strategy configurations with
// their stored reports, and which lab list each is in.

#include <optional>
#include <string>

#include "talvor/backend/command_table.hpp"
#include "talvor/cabinet/api.hpp"

namespace talvor::backend::commands {

// {identity}: whether the configuration is saved, and its params hash.
net::awaitable<Reply> lab_lookup(Call call);
// {combo}: saves the configuration with its report.
net::awaitable<Reply> lab_save(Call call);
// {favoriteId}: null whatever the site's body holds.
net::awaitable<Reply> lab_delete(Call call);
// {favoriteId}: the stored report, null when the site has none (404).
net::awaitable<Reply> lab_report_get(Call call);
// {favoriteId, listId?}: into that list, or into none.
net::awaitable<Reply> lab_set_list(Call call);
// {page, list?}: one page of 50 favourites, of every list, of none, or of one.
net::awaitable<Reply> lab_list(Call call);

// The `list` argument: absent, "none", or a signed decimal list id; any other
// text (a capital letter, a space, a fraction, beyond 64 bits) means every list.
cabinet::ListSelector list_filter(const std::optional<std::string>& list);

}  // namespace talvor::backend::commands
