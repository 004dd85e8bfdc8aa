/*
 * Compares dotted version strings number by number and refuses to put an older program over a
 * newer one. downgrade_blocker asks is_newer, which splits both versions with parts_of; that reads
 * each part through decimal_or_zero, so malformed text never fails but counts as 0.
 */
#include "talvor/installer/versions.hpp"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "talvor/json/utf8.hpp"

namespace talvor::installer {
namespace {

std::vector<std::uint64_t> parts_of(std::string_view version) {
  std::vector<std::uint64_t> parts;
  while (true) {
    const std::size_t dot = version.find('.');
    parts.push_back(decimal_or_zero(json::trim_unicode_space(version.substr(0, dot))));
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
  }
  return parts;
}

}  // namespace

// One leading plus is allowed, so "+12" gives 12. Empty text, a part such as "0-rc1" and a number
// past 64 bits all give 0.
std::uint64_t decimal_or_zero(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

bool is_newer(std::string_view a, std::string_view b) {
  const std::vector<std::uint64_t> left = parts_of(a);
  const std::vector<std::uint64_t> right = parts_of(b);
  const std::size_t length = std::max(left.size(), right.size());
  for (std::size_t i = 0; i < length; ++i) {
    // The shorter version is padded with zeros: 1.6 equals 1.6.0, while 1.10 beats 1.9 because 10
    // > 9.
    const std::uint64_t x = i < left.size() ? left[i] : 0;
    const std::uint64_t y = i < right.size() ? right[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

std::optional<proto::Refusal> downgrade_blocker(const std::optional<std::string_view>& installed,
                                                std::string_view embedded) {
  // An absent installed version blocks nothing, and neither does an equal one.
  if (!installed || !is_newer(*installed, embedded)) return std::nullopt;
  const std::string i(*installed);
  const std::string e(embedded);
  return proto::Refusal(proto::ErrorCode::DaemonDowngrade,
                        "на сервере работает демон " + i + ", а в этой сборке терминала — " + e +
                            ". Ставить более старую версию нельзя: обновите приложение")
      .with("installed", i)
      .with("embedded", e);
}

}  // namespace talvor::installer
