#pragma once
// Links the account site hands over for the interface to open in a browser
// (the verification page of a sign-in, a release's download): only an https
// address is passed on, so a site answer cannot make the application open a
// plain-text, file or custom-scheme address.

#include <string_view>

namespace talvor::cabinet {

// An absolute https address with a host.
bool is_https_link(std::string_view link);

}  // namespace talvor::cabinet
