#pragma once
// One IPC call through the invoke handler, run to its answer as the interface
// receives it: resolved with JSON, or rejected with a JSON string (the
// framework's texts) or a CommandError object.

#include <future>
#include <ostream>
#include <string>
#include <string_view>

#include "talvor/backend/invoke.hpp"

namespace talvor::backend::test_support {

struct Answer {
  bool resolved = false;
  std::string json;
  friend bool operator==(const Answer&, const Answer&) = default;
  friend void PrintTo(const Answer& a, std::ostream* os) {
    *os << (a.resolved ? "resolved " : "rejected ") << a.json;
  }
};

inline Answer call_through(InvokeHandler& handler, std::string name,
                           std::string_view args_json = "{}") {
  std::promise<Reply> answer;
  auto future = answer.get_future();
  auto args = json::to_tree(*json::parse_text(args_json));
  invoke(handler, std::move(name), std::move(args),
         [&answer](Reply reply) { answer.set_value(std::move(reply)); });
  Reply reply = future.get();
  if (reply) return {true, *reply};
  return {false, reply.error().to_json()};
}

}  // namespace talvor::backend::test_support
