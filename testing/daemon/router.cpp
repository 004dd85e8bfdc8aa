/*
 * Matches a request to a handler by method and by path, segment by segment. Patterns are split
 * once when added; a request's target is parsed and decoded on dispatch, then compared with the
 * entries in the order they were added, and the first match answers. The optional check runs only
 * after a match.
 */
#include "router.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

namespace talvor::standin {
namespace urls = boost::urls;

namespace {

// Skips the leading slash, so "/jobs/{}" gives "jobs" and "{}".
std::vector<std::string> split_pattern(const std::string& pattern) {
  std::vector<std::string> out;
  std::size_t at = 1;
  while (at <= pattern.size()) {
    const std::size_t slash = pattern.find('/', at);
    out.push_back(pattern.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return out;
}

}  // namespace

void Router::add(std::string method, std::string pattern, Route route) {
  entries_.push_back({std::move(method), split_pattern(pattern), std::move(route)});
}

// Holds one check; a later call replaces it.
void Router::check_first(std::function<std::optional<Reply>(const Call&)> check) {
  check_ = std::move(check);
}

std::string Router::path_of(const std::string& target) {
  auto parsed = urls::parse_origin_form(target);
  // A target that does not parse comes back unchanged, query included.
  if (!parsed) return target;
  return std::string(parsed->path());
}

std::optional<Reply> Router::dispatch(const Request& request) const {
  auto parsed = urls::parse_origin_form(request.target);
  if (!parsed) return std::nullopt;
  std::vector<std::string> segments;
  // Split before decoding, so "a%2Fb" stays one segment, "a/b".
  for (auto segment : parsed->segments()) segments.push_back(segment);
  std::map<std::string, std::string> query;
  for (auto param : parsed->params()) query[param.key] = param.value;

  for (const Entry& entry : entries_) {
    if (entry.method != request.method || entry.segments.size() != segments.size()) continue;
    // Fresh for each entry, so captures from a partial match are not carried over.
    std::vector<std::string> captures;
    bool match = true;
    for (std::size_t i = 0; i < segments.size() && match; ++i) {
      if (entry.segments[i] == "{}") {
        captures.push_back(segments[i]);
      } else {
        match = entry.segments[i] == segments[i];
      }
    }
    if (match) {
      // Moving the query out is fine inside the loop, since both paths below return.
      const Call call{request, std::move(captures), std::move(query), std::string(parsed->path())};
      if (check_) {
        if (auto refused = check_(call)) return refused;
      }
      return entry.route(call);
    }
  }
  return std::nullopt;
}

}  // namespace talvor::standin
