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

// An answer goes to the page as data too: the JSON text is handed to the one
// fixed function below as its argument `reply` (with `id` and `ok`), and the
// page reads it: with JSON.parse, which takes a large reply several times
// faster than the engine parses the same value written as a script literal,
// or with a reader of its own for a command whose answer is too large for
// that. `ok` is 1 or 0.
inline constexpr std::string_view deliver_answer_body =
    "const receiver = window.__TALVOR__;"
    "if (receiver) receiver.answer(id, ok === 1, reply);";

// Events on their way to the page, which takes them as data rather than as a
// script: a script of its own per batch would be parsed and compiled anew each
// time, and its garbage would pile up in the page at the rate of the stream.
// The batch is the JSON array text [[name, payload], ...], read by the one
// fixed function below with the text as its argument `events`.
class EventBatch {
 public:
  void add(std::string_view event, std::string_view payload_json);
  bool empty() const { return items_.empty(); }
  // The array of what was added, in order; the batch is empty afterwards.
  std::string take();

 private:
  std::string items_;  // each item after a comma
};

inline constexpr std::string_view deliver_events_body =
    "const receiver = window.__TALVOR__;"
    "if (receiver) for (const [name, payload] of JSON.parse(events)) receiver.emit(name, payload);";

}  // namespace talvor::platform
