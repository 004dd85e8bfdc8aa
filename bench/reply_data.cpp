/*
 * Grows a reply by 1,000 records at a time and writes the whole of it out again until the text is
 * long enough. The wanted size is therefore a floor, passed by less than one batch. The generators
 * have fixed seeds, so a given size gives the same text on each run of the same build.
 */
#include "reply_data.hpp"

#include <cmath>
#include <random>

namespace bench {

// Prices follow a random walk: each candle opens at the unrounded close of the one before, across
// batches too.
std::string make_klines_reply(std::size_t bytes) {
  std::mt19937_64 rng(42);
  std::normal_distribution<double> step(0, 0.002);
  std::uniform_real_distribution<double> volume(10, 5000);
  KlinesReply reply{"BTCUSDT", "15", {}};
  double price = 64000;
  std::int64_t ts = 1'700'000'000'000;
  std::string text;
  while (text.size() < bytes) {
    for (int i = 0; i < 1000; ++i) {
      const double open = price;
      price *= 1 + step(rng);
      // Starts from the larger of open and close and can only go up, as low can only go down, so
      // low <= open and close <= high holds, also after rounding.
      const double high = std::max(open, price) * (1 + std::abs(step(rng)) / 4);
      const double low = std::min(open, price) * (1 - std::abs(step(rng)) / 4);
      // Exchanges quote prices in ticks and sizes in lots, so candles carry short decimals.
      auto round_to = [](double x, double per_unit) { return std::round(x * per_unit) / per_unit; };
      const double v = round_to(volume(rng), 1e3);
      // round_to(64000.16, 10) rounds 640001.6 to 640002 and gives 64000.2.
      reply.klines.push_back({ts, round_to(open, 10), round_to(high, 10), round_to(low, 10),
                              round_to(price, 10), v, round_to(v * price, 1e4)});
      // 900,000 ms are 15 minutes, in step with the interval "15" above.
      ts += 900'000;
    }
    text = talvor::json::to_text(reply);
  }
  return text;
}

std::string make_sweep_page(std::size_t bytes) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> pct(-50, 300);
  std::uniform_int_distribution<int> orders(2, 40);
  const char* tfs[] = {"1", "5", "15", "60", "240"};
  SweepPage page;
  std::string text;
  while (text.size() < bytes) {
    for (int i = 0; i < 1000; ++i) {
      // Taken before the row is added, so ids run on from 0 without gaps across batches.
      const std::uint64_t id = page.rows.size();
      // Values go by position and must keep the order of SweepRow's members.
      SweepRow row{id,
                   tfs[id % 5],
                   static_cast<std::uint32_t>(orders(rng)),
                   pct(rng) / 10,
                   1 + pct(rng) / 1000,
                   pct(rng) / 100,
                   pct(rng),
                   -pct(rng) / 3,
                   pct(rng) / 300,
                   static_cast<std::uint32_t>(orders(rng) * 10),
                   std::nullopt,
                   id % 3 == 0};
      if (id % 7 == 0) row.liquidated_at = pct(rng) * 1e9;
      page.rows.push_back(row);
    }
    page.filtered = page.total = page.rows.size();
    text = talvor::json::to_text(page);
  }
  return text;
}

}  // namespace bench
