#pragma once
// A table row of a server command: the IPC call, the request the stand-in saw
// and the answer the interface got, the answer made from the stand-in's state
// after the call (or from the reply it gave), so a row shows that the
// server's reply arrives as sent.

#include <gtest/gtest.h>

#include <concepts>
#include <functional>
#include <optional>
#include <string>

#include "router.hpp"
#include "server_fixture.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::backend::test_support {

// The answer a row expects, from the stand-in's state after the call and, for
// a row that needs it, the body of the reply it gave.
class Expected {
 public:
  template <class F>
  requires std::invocable<const F&, const standin::DaemonState&, const std::string&> Expected(
      F answer)
      : answer_(std::move(answer)) {}

  template <class F>
  requires(std::invocable<const F&, const standin::DaemonState&> &&
           !std::invocable<const F&, const standin::DaemonState&, const std::string&>)
      Expected(F answer)
      : answer_([answer = std::move(answer)](const standin::DaemonState& state,
                                             const std::string&) { return answer(state); }) {}

  Answer operator()(const standin::DaemonState& state, const std::string& reply) const {
    return answer_(state, reply);
  }

 private:
  std::function<Answer(const standin::DaemonState&, const std::string&)> answer_;
};

struct ServerRow {
  const char* name;
  const char* command;
  std::string args;
  const char* method;
  std::string target;               // path and query as sent
  std::optional<std::string> body;  // none: no body and no Content-Type
  Expected answer;
  // When set, the stand-in answers the row's path with 200 and this body
  // instead of its own reply.
  std::optional<std::string> scripted = std::nullopt;
  friend void PrintTo(const ServerRow& r, std::ostream* os) { *os << r.name; }
};

// The server's reply record as the interface receives it.
template <class F>
Expected resolves_with(F reply) {
  return [reply](const standin::DaemonState& state, const std::string&) {
    return Answer{true, json::to_text(reply(state))};
  };
}

// The reply the server gave, read as its record R and written again.
template <class R>
Expected resolves_as_sent() {
  return [](const standin::DaemonState&, const std::string& reply) {
    auto record = json::from_text<R>(reply);
    if (!record) return Answer{false, "the stand-in's reply does not read: " + reply};
    return Answer{true, json::to_text(*record)};
  };
}

inline Expected resolves_null() {
  return [](const standin::DaemonState&, const std::string&) { return Answer{true, "null"}; };
}

inline Expected rejected_with(std::string command_error) {
  return [command_error](const standin::DaemonState&, const std::string&) {
    return Answer{false, command_error};
  };
}

class ServerRows : public ServerCommandTest, public testing::WithParamInterface<ServerRow> {
 protected:
  void check_row() {
    const ServerRow& row = GetParam();
    if (row.scripted) {
      standin_.script(row.method, standin::Router::path_of(row.target),
                      standin::Fault{.status = 200, .body = *row.scripted});
    }
    const Answer answer = call(row.command, row.args);
    const auto requests = standin_.requests();
    ASSERT_EQ(requests.size(), 1u) << answer.json;
    const auto& sent = requests[0];
    const std::string reply = standin_.replies().at(0).body;
    EXPECT_EQ(sent.method, row.method);
    EXPECT_EQ(sent.target, row.target);
    EXPECT_EQ(sent.headers.at("authorization"), std::string("Bearer ") + kToken);
    if (row.body) {
      EXPECT_EQ(sent.body, *row.body);
      EXPECT_EQ(sent.headers.at("content-type"), "application/json");
    } else {
      EXPECT_EQ(sent.body, "");
      EXPECT_EQ(sent.headers.count("content-type"), 0u);
    }
    EXPECT_EQ(answer, read_state([&](const standin::DaemonState& state) {
                return row.answer(state, reply);
              }));
  }
};

template <class Row>
std::string row_name(const testing::TestParamInfo<Row>& info) {
  return info.param.name;
}

// A call the framework rejects for its argument `key` before anything is sent.
struct ArgumentRow {
  const char* name;
  const char* command;
  std::string args;
  const char* key;
  friend void PrintTo(const ArgumentRow& r, std::ostream* os) { *os << r.name; }
};

class ArgumentRows : public ServerCommandTest, public testing::WithParamInterface<ArgumentRow> {
 protected:
  void check_row() {
    const ArgumentRow& row = GetParam();
    const Answer answer = call(row.command, row.args);
    EXPECT_FALSE(answer.resolved);
    const std::string start =
        std::string(R"("invalid args `)") + row.key + "` for command `" + row.command + "`";
    EXPECT_TRUE(answer.json.starts_with(start)) << answer.json;
    EXPECT_TRUE(standin_.requests().empty());
  }
};

}  // namespace talvor::backend::test_support
