/*
 * Takes share codes out of links opened on the desktop and holds the latest one until it is asked
 * for. Links from the launch and links opened later both go through accept, which stores the first
 * valid code, raises the window and notifies the interface. The waiting code is guarded by a
 * mutex.
 */
#include "talvor/backend/share_link.hpp"

#include <boost/url/parse.hpp>

#include "talvor/backend/logging.hpp"

namespace talvor::backend {

// A code that was not taken yet is replaced by the newer one.
void ShareLinks::store(std::string code) {
  const std::lock_guard lock(mutex_);
  pending_ = std::move(code);
}

std::optional<std::string> ShareLinks::take() {
  const std::lock_guard lock(mutex_);
  // Moving out of an optional would leave it engaged; the exchange empties it, so each stored code
  // is handed out at most once.
  return std::exchange(pending_, std::nullopt);
}

namespace share_link {

namespace {

constexpr std::string_view log_target = "talvor::backend::share_link";
constexpr std::size_t code_length = 10;

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::optional<std::string> code_of(std::string_view url) {
  const auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return std::nullopt;
  if (!equals_ignoring_ascii_case(parsed->scheme(), "ostel")) return std::nullopt;
  if (!parsed->has_authority() || !equals_ignoring_ascii_case(parsed->encoded_host(), "cfg")) {
    return std::nullopt;
  }
  // "/CODE" is one segment; "/CODE/" has an empty second one.
  const auto segments = parsed->encoded_segments();
  if (!parsed->is_path_absolute() || segments.size() != 1) return std::nullopt;
  const std::string_view segment = *segments.begin();
  if (segment.size() != code_length) return std::nullopt;
  std::string code;
  // The segment is still percent-encoded, so an escaped character fails here on its '%'.
  for (const char c : segment) {
    if (!is_ascii_alnum(c)) return std::nullopt;
    code += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  }
  return code;
}

void accept(Host& host, ShareLinks& links, std::span<const std::string> urls) {
  for (const std::string& url : urls) {
    auto code = code_of(url);
    if (!code) continue;
    log::info(log_target, "ссылка на настройку " + *code);
    // Stored before the event goes out, so an interface that reacts by asking for the code finds
    // it.
    links.store(std::move(*code));
    host.raise_main_window();
    host.emit(event, "null");
    return;
  }
  if (!urls.empty()) log::warn(log_target, "ссылка не про настройку, пропущена");
}

void listen(Host& host, ShareLinks& links) {
  // The callback keeps references to both objects, so they must outlive any call of it.
  host.on_open_urls([&host, &links](std::vector<std::string> urls) { accept(host, links, urls); });
  if (auto launched = host.launch_urls()) accept(host, links, *launched);
}

}  // namespace share_link

}  // namespace talvor::backend
