#include "market_path.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace talvor::standin {
namespace {

constexpr std::int64_t kMinute = 60'000;

// Swings from minutes to weeks whose lengths never line up, the longer ones
// wider as a random walk's would be.
constexpr struct {
  double minutes, share, phase;
} kSwings[] = {{7, 0.0006, 0.4},    {31, 0.0013, 1.3},   {97, 0.0022, 2.1},  {331, 0.0041, 0.7},
               {1187, 0.0078, 2.9}, {4111, 0.0145, 1.9}, {13999, 0.027, 0.2}};

double noise_of(std::uint64_t seed, std::int64_t index, int draw) {
  std::uint64_t x = seed ^ (static_cast<std::uint64_t>(index) * 0x9E3779B97F4A7C15ULL) ^
                    (static_cast<std::uint64_t>(draw) << 56);
  // splitmix64's finaliser: neighbouring inputs give unrelated outputs.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  return static_cast<double>(x >> 11) / static_cast<double>(1ULL << 52) - 1.0;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

double market_noise(std::string_view symbol, std::int64_t index, int draw) {
  return noise_of(std::hash<std::string_view>{}(symbol), index, draw);
}

MarketPath::MarketPath(std::string_view symbol, double base)
    : seed_(std::hash<std::string_view>{}(symbol)), base_(base) {
  // Each symbol has swings of its own timing, so coins do not move in step.
  for (std::int64_t i = 0; i < 7; ++i) phases_[i] = kSwings[i].phase + 3.0 * noise_of(seed_, i, 5);
}

double MarketPath::on_the_minute(std::int64_t minute) const {
  const double minutes = static_cast<double>(minute);
  double move = 0.0003 * noise_of(seed_, minute, 0);
  for (std::size_t i = 0; i < 7; ++i) {
    move += kSwings[i].share * std::sin(minutes / kSwings[i].minutes + phases_[i]);
  }
  return base_ * (1.0 + move);
}

MarketPath::Minute MarketPath::minute(std::int64_t index) const {
  const double open = on_the_minute(index);
  const double close = on_the_minute(index + 1);
  const double reach = 0.0004 * (0.5 + std::abs(noise_of(seed_, index, 1)));
  return {open, std::max(open, close) * (1 + reach * std::abs(noise_of(seed_, index, 2))),
          std::min(open, close) * (1 - reach * std::abs(noise_of(seed_, index, 3))), close,
          noise_of(seed_, index, 6) >= 0};
}

double MarketPath::price_at(std::int64_t at_ms) const {
  const std::int64_t index = floor_div(at_ms, kMinute);
  const double f = static_cast<double>(at_ms - index * kMinute) / kMinute;
  const Minute m = minute(index);
  // Open, then the high and the low in the minute's order, then the close,
  // each a third of the minute apart.
  const double first = m.high_first ? m.high : m.low;
  const double second = m.high_first ? m.low : m.high;
  if (f < 1.0 / 3) return m.open + (first - m.open) * f * 3;
  if (f < 2.0 / 3) return first + (second - first) * (f * 3 - 1);
  return second + (m.close - second) * (f * 3 - 2);
}

proto::WireKline MarketPath::candle(std::int64_t start_ms, std::int64_t length_ms,
                                    std::int64_t now_ms) const {
  const std::int64_t end = std::min(start_ms + length_ms, std::max(now_ms, start_ms));
  const std::int64_t first = floor_div(start_ms, kMinute);
  const std::int64_t whole_end = floor_div(end, kMinute);  // minutes before this one are over
  const double open = on_the_minute(first);
  double high = open;
  double low = open;
  for (std::int64_t i = first; i < whole_end; ++i) {
    const Minute m = minute(i);
    high = std::max(high, m.high);
    low = std::min(low, m.low);
  }
  const double close = price_at(end);
  if (end > whole_end * kMinute) {
    // The minute under way has passed what its path has reached so far.
    const Minute m = minute(whole_end);
    const double f = static_cast<double>(end - whole_end * kMinute) / kMinute;
    const double first_turn = m.high_first ? m.high : m.low;
    const double second_turn = m.high_first ? m.low : m.high;
    for (const double seen :
         {f >= 1.0 / 3 ? first_turn : close, f >= 2.0 / 3 ? second_turn : close}) {
      high = std::max(high, seen);
      low = std::min(low, seen);
    }
  }
  high = std::max(high, close);
  low = std::min(low, close);
  const double share = static_cast<double>(end - start_ms) / static_cast<double>(length_ms);
  const double volume = 10.0 * (1.2 + noise_of(seed_, floor_div(start_ms, length_ms), 4)) *
                        std::sqrt(static_cast<double>(length_ms) / kMinute) * share;
  return {start_ms, open, high, low, close, volume, volume * close};
}

double market_price(std::string_view symbol, double base, std::int64_t at_ms) {
  return MarketPath(symbol, base).price_at(at_ms);
}

}  // namespace talvor::standin
