#pragma once
// Lab lists (named, coloured groups of favourites) and the shared library of
// configurations on the account site.

#include "talvor/backend/command_table.hpp"

namespace talvor::backend::commands {

// All lists with their counts; null when the site offers no lists (404).
net::awaitable<Reply> lab_lists(Call call);
// {listId?, name, color}: renames and recolours that list, or makes a new one.
net::awaitable<Reply> lab_list_save(Call call);
// {listId}: null.
net::awaitable<Reply> lab_list_delete(Call call);
// {page}: one page of 50 library entries, best return per month first.
net::awaitable<Reply> library_list(Call call);
// {favoriteId}: copies that library entry into the user's own lab.
net::awaitable<Reply> library_add(Call call);

}  // namespace talvor::backend::commands
