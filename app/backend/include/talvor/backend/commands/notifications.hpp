#pragma once
// The user's notification settings on the account site, passed through both
// ways, and the Telegram link; the application's update check.

#include "talvor/backend/command_table.hpp"

namespace talvor::backend::commands {

// The site's settings JSON as it came.
net::awaitable<Reply> notify_settings(Call call);
// {channel, enabled?, prefs?}: the change as given; the settings after it.
net::awaitable<Reply> notify_update(Call call);
// Asks the site for a Telegram link; the settings with the pending link.
net::awaitable<Reply> notify_telegram_link(Call call);
// {version, notes, download_url} when the site's latest release is newer than
// this one, else null.
net::awaitable<Reply> app_update_check(Call call);

}  // namespace talvor::backend::commands
