#pragma once
// Moving the paired server's four facts (host, port, key pin, access token)
// between devices, and renewing its token. The token never reaches a log
// line or an error text; it leaves the backend only inside a pairing code.

#include <string>
#include <tuple>

#include "talvor/backend/command_table.hpp"

namespace talvor::backend::commands {

struct PairingCodeView {
  std::string svg;   // the code as a QR image, SVG markup
  std::string text;  // the code itself
};

// The current server's pairing code and its QR image, drawn from the code in
// memory; 200 or 201 without a server or token.
Reply pairing_code(const Call& call);

// `code`: joins the server it names. Stores its token and its server record
// (the account-site language kept), and moves a running live stream over.
net::awaitable<Reply> pairing_apply(Call call);

// Has the server take a new random token (64 lower-case hex digits), stores it
// and moves a running live stream over. A rotation whose answer was lost but
// that the server made counts as done.
net::awaitable<Reply> daemon_replace_access_token(Call call);

}  // namespace talvor::backend::commands

template <>
struct talvor::json::Record<talvor::backend::commands::PairingCodeView> {
  using T = backend::commands::PairingCodeView;
  static constexpr std::string_view name = "PairingCodeView";
  static constexpr auto fields = std::tuple{required("svg", &T::svg), required("text", &T::text)};
};
