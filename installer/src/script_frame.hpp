#pragma once
// sshd runs "sh -s" through the account's login shell, and that shell may
// print before the script starts (bash reads ~/.bashrc for a command over
// SSH, and a profile that greets or warns talks on both streams). So each
// script is sent behind a line that prints a marker on both streams: what
// arrives before the marker is the profile's, what follows it the script's.

#include <string>
#include <string_view>

namespace talvor::installer::ssh {

// The bytes of the marker's line on each stream.
inline constexpr std::string_view marker_line = "talvor-installer:script-begins\n";

// The script behind the line that prints the marker on standard output and
// standard error.
std::string framed_script(std::string_view script);

struct SplitOutput {
  std::string before;  // printed before the script began
  std::string after;   // the script's own output
};

// Splits one stream's bytes at the marker's line. Without a marker (a shell
// that never ran the script) every byte counts as the script's.
SplitOutput split_at_marker(std::string bytes);

}  // namespace talvor::installer::ssh
