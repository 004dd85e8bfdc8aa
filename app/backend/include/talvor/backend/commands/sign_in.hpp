#pragma once
// Signing in to the account site and out again, the state of the sign-in and
// of the paired server, and the language of the site's requests.

#include "talvor/backend/command_table.hpp"

namespace talvor::backend::commands {

// The device sign-in's first step: the site's device code record as received.
net::awaitable<Reply> login_start(Call call);
// One token request for {deviceCode}: {"outcome": ...}; an approved sign-in is
// adopted by the session. Rejects only when the refresh token cannot be stored.
net::awaitable<Reply> login_poll(Call call);
// Revokes the sign-in as far as the site can be reached and wipes the local
// state (the three keychain slots and the settings); null.
net::awaitable<Reply> logout(Call call);
// {logged_in, vps_connected, vps_host, locale}; never rejects.
net::awaitable<Reply> session_status(Call call);
// {tag}: the language of later account-site requests; null.
net::awaitable<Reply> set_locale(Call call);

}  // namespace talvor::backend::commands
