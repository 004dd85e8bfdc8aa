#pragma once
// Share links of strategy settings on the account site.

#include "talvor/backend/command_table.hpp"

namespace talvor::backend::commands {

// {body}: hands the site the setting as given; the site's {code, url}.
net::awaitable<Reply> share_create(Call call);
// {code}: the shared setting behind a code, sent exactly as given.
net::awaitable<Reply> share_open(Call call);

}  // namespace talvor::backend::commands
