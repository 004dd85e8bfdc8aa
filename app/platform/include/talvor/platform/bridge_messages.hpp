#pragma once
// The texts that cross the bridge. The page posts {id, cmd, args} as JSON
// text; the backend answers by evaluating a call whose arguments are JSON
// values only, escaped so that no reply can end the call early or be read as
// anything but data.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "talvor/json/value.hpp"

namespace talvor::platform {

struct PageCall {
  std::uint64_t id = 0;
  std::string command;
  json::Value args;  // IPC tree shape
};

// None when the text is not {id: non-negative integer, cmd: string, args?: any}.
std::optional<PageCall> parse_page_call(std::string_view text);

// JSON text made safe to stand inside a script: "<" (so no "</script>" or
// "<!--" can appear), U+2028 and U+2029 are written as \u escapes. The writer
// puts these characters only inside strings, where the escapes mean the same.
std::string script_safe(std::string_view json);

std::string settle_script(std::uint64_t id, bool ok, std::string_view json);
std::string emit_script(std::string_view event, std::string_view payload_json);

}  // namespace talvor::platform
