#pragma once
// The stand-in's table of routes: a method and a path pattern whose "{}"
// segments capture (percent-decoded) values, mapped to a handler.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "https_server.hpp"

namespace talvor::standin {

struct Call {
  const Request& request;
  std::vector<std::string> captures;         // the "{}" segments, decoded
  std::map<std::string, std::string> query;  // decoded; a repeated key keeps its last value
  std::string path;                          // decoded path, without the query

  const std::string* param(const std::string& key) const {
    auto it = query.find(key);
    return it == query.end() ? nullptr : &it->second;
  }
};

using Route = std::function<Reply(const Call&)>;

class Router {
 public:
  void add(std::string method, std::string pattern, Route route);

  // A check every matched request passes before its route runs; its reply,
  // when it gives one, is the answer.
  void check_first(std::function<std::optional<Reply>(const Call&)> check);

  // The reply of the matching route; none when no route matches the path.
  std::optional<Reply> dispatch(const Request& request) const;

  // The path of a request target, without its query, percent-decoded.
  static std::string path_of(const std::string& target);

 private:
  struct Entry {
    std::string method;
    std::vector<std::string> segments;
    Route route;
  };
  std::vector<Entry> entries_;
  std::function<std::optional<Reply>(const Call&)> check_;
};

}  // namespace talvor::standin
